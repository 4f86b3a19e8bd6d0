// Model command texts as a table script sends them: each keyword's items and defaults, and the
// texts that must be rejected (a bad number must not reach the scene as a value).
#include <gtest/gtest.h>

#include <string>

#include "table/table_commands.h"

namespace {

using table::AnimateMode;
using table::CommandKind;
using table::CommandParse;
using table::ModelCommand;

struct ParseCase {
  const char* text;
  CommandParse result;
  CommandKind kind;
  std::string s0, s1, s2;
  double n[6];
  double scale;
  bool flag;
};

TEST(ModelCommands, ParsesEachKeyword) {
  const ParseCase cases[] = {
      {" REPLACE Robots r1 Bumper", CommandParse::Ok, CommandKind::Replace, "Robots", "r1", "Bumper", {}, 1, false},
      {"REPLACE Robots r1 Bumper 0 TRUE", CommandParse::Ok, CommandKind::Replace, "Robots", "r1", "Bumper", {}, 0, true},
      {"REPLACE g i t 2.5 yes extra", CommandParse::Ok, CommandKind::Replace, "g", "i", "t", {}, 2.5, false},
      {"CREATE g i 1 -2 3.5 90 0 -45", CommandParse::Ok, CommandKind::Create, "g", "i", "", {1, -2, 3.5, 90, 0, -45}, 1, false},
      {"CREATE\tg i +1 2e1 3 0 0 0 0.5 1", CommandParse::Ok, CommandKind::Create, "g", "i", "", {1, 20, 3, 0, 0, 0}, 0.5, true},
      {"REMOVE Bumper", CommandParse::Ok, CommandKind::Remove, "Bumper", "", "", {}, 1, false},
      {"SPLIT g 1 30 A B", CommandParse::Ok, CommandKind::Split, "g", "A", "B", {1, 30}, 1, false},
      {"SPLIT g -4 30 A", CommandParse::Ok, CommandKind::Split, "g", "A", "", {-4, 30}, 1, false},
      {"POSITION i 1 2 3", CommandParse::Ok, CommandKind::Position, "i", "", "", {1, 2, 3}, 1, false},
      {"ROTATION i 0 90 180", CommandParse::Ok, CommandKind::Rotation, "i", "", "", {0, 90, 180}, 1, false},
      {"SCALE i 2 2 2", CommandParse::Ok, CommandKind::Scale, "i", "", "", {2, 2, 2}, 1, false},
      {"Z2Y i true", CommandParse::Ok, CommandKind::Z2Y, "i", "", "", {}, 1, true},
      {"REFLECTION i 0", CommandParse::Ok, CommandKind::Reflection, "i", "", "", {}, 1, false},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    ModelCommand m;
    ASSERT_EQ(table::parseModelCommand(c.text, m), c.result);
    EXPECT_EQ(m.kind, c.kind);
    EXPECT_EQ(m.s[0], c.s0);
    EXPECT_EQ(m.s[1], c.s1);
    EXPECT_EQ(m.s[2], c.s2);
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(m.n[i], c.n[i]) << i;
    EXPECT_DOUBLE_EQ(m.scale, c.scale);
    EXPECT_EQ(m.flag, c.flag);
  }
}

TEST(ModelCommands, RejectsTextsWithoutTouchingTheRecord) {
  const struct {
    const char* text;
    CommandParse result;
  } cases[] = {
      {"", CommandParse::Empty},
      {"   \t ", CommandParse::Empty},
      {"replace g i t", CommandParse::UnknownKeyword},
      {"HIDE t", CommandParse::UnknownKeyword},
      {"REPLACE g i", CommandParse::MissingItem},
      {"CREATE g i 1 2 3 4 5", CommandParse::MissingItem},
      {"ANIMATE i AB RESET", CommandParse::MissingItem},
      {"CREATE g i 1 2 x 0 0 0", CommandParse::BadNumber},
      {"CREATE g i 1 2 3 0 0 0 big", CommandParse::BadNumber},
      {"REPLACE g i t 1,5", CommandParse::BadNumber},
      {"POSITION i 1 2 3abc", CommandParse::BadNumber},
      {"POSITION i nan 2 3", CommandParse::BadNumber},
      {"SCALE i inf 1 1", CommandParse::BadNumber},
      {"SCALE i 1e999 1 1", CommandParse::BadNumber},
      {"ROTATION i 0x10 0 0", CommandParse::BadNumber},
      {"ROTATION i ++1 0 0", CommandParse::BadNumber},
      {"ROTATION i - 0 0", CommandParse::BadNumber},
      {"SPLIT g one 30 A", CommandParse::BadNumber},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ModelCommand m;
    m.s[0] = "untouched";
    EXPECT_EQ(table::parseModelCommand(c.text, m), c.result);
    EXPECT_EQ(m.s[0], "untouched");
  }
}

TEST(ModelCommands, AnimateModesAndLoop) {
  struct Case {
    const char* text;
    const char* letters;
    AnimateMode mode;
    bool loop;
  } cases[] = {
      {"ANIMATE i ABa RESET 1", "ABa", AnimateMode::Reset, true},
      {"ANIMATE i C ASAP TRUE", "C", AnimateMode::Asap, true},
      {"ANIMATE i C APPEND 0", "C", AnimateMode::Append, false},
      {"ANIMATE i C whatever false", "C", AnimateMode::Append, false},  // any other word appends
      {"ANIMATE i C reset 1", "C", AnimateMode::Append, true},          // modes are upper case
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ModelCommand m;
    ASSERT_EQ(table::parseModelCommand(c.text, m), CommandParse::Ok);
    EXPECT_EQ(m.kind, CommandKind::Animate);
    EXPECT_EQ(m.s[0], "i");
    EXPECT_EQ(m.letters, c.letters);
    EXPECT_EQ(m.mode, c.mode);
    EXPECT_EQ(m.flag, c.loop);
  }
}

TEST(ModelCommands, QueueKeepsOrderAndIsBounded) {
  table::CommandQueue q;
  for (size_t i = 0; i < table::CommandQueue::kMaxQueued + 3; ++i) {
    ModelCommand c;
    c.s[0] = std::to_string(i);
    q.push(c);
  }
  EXPECT_EQ(q.size(), table::CommandQueue::kMaxQueued);
  EXPECT_EQ(q.dropped(), 3u);
  const auto all = q.takeAll();
  ASSERT_EQ(all.size(), table::CommandQueue::kMaxQueued);
  EXPECT_EQ(all.front().s[0], "0");
  EXPECT_EQ(all.back().s[0], std::to_string(table::CommandQueue::kMaxQueued - 1));
  EXPECT_EQ(q.size(), 0u);
  // Room again once taken.
  EXPECT_TRUE(q.push(ModelCommand{}));
}

}  // namespace
