// The Animation Sequencer page: the sequences of the table script with their errors reported, and
// the table's .seq file saved and loaded from the page, with what the player is told.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "menu_tree_fixture.h"
#include "platform/platform_screen_messages.h"
#include "table/table_sequence.h"

namespace {

using namespace menu_tree_test;

// Collects the queued screen messages in order; queuedMessage returns false past the last one.
std::vector<std::string> messages() {
  std::vector<std::string> out;
  platform::QueuedMessage m;
  for (int i = 0; platform::queuedMessage(i, m); ++i) out.push_back(m.text);
  return out;
}

// Wraps key lines in a script: a Dim line, the begin and sequence markers, the key lines, then the
// end marker, each on its own line.
std::string script(const std::vector<std::string>& keyLines) {
  std::string s = "Dim x\n";
  s += std::string(table::kAnimBeginMarker) + "\n" + table::kAnimSeqMarker + "\n";
  for (const std::string& k : keyLines) s += k + "\n";
  return s + table::kAnimEndMarker + "\n";
}

class Sequencer : public MenuTreeTest {
 protected:
  // Messages, the debug log and every sequence's keys are cleared before and after each test, so
  // counts start from zero and nothing reaches later tests.
  void SetUp() override {
    MenuTreeTest::SetUp();
    platform::clearMessages();
    platform::clearDebugLog();
    for (auto& s : table::animSequences()) s.keys.clear();
  }
  void TearDown() override {
    platform::clearMessages();
    platform::clearDebugLog();
    for (auto& s : table::animSequences()) s.keys.clear();
    MenuTreeTest::TearDown();
  }
  void press(const char* row) {
    currentList = tree_->animSequencer;
    selectedIndex = flatIndex(row);
    // A failed ASSERT here returns only from press, not from the calling test.
    ASSERT_GT(selectedIndex, 0) << row;
    menuHandleKey(kEnter);
  }
};

TEST_F(Sequencer, ScriptErrorsGoToTheLogAndThePlayerIsToldOnce) {
  // A valid key line is the '! prefix followed by ten tab-separated numbers.
  const std::string good = "'!\t1\t2\t3\t1\t1\t1\t0\t0\t0\t500";
  const std::string clean = script({good});
  loadTableSequences(clean.data(), clean.size());
  EXPECT_TRUE(messages().empty());
  EXPECT_STREQ(platform::debugLogText(), "");
  ASSERT_EQ(table::animSequences()[0].keys.size(), 1u);

  // One line that is too short and one with a non-number give two "Error in line: " log entries
  // but only one message to the player.
  const std::string bad = script({good, "'!\t1\t2", "'!\tx\t2\t3\t1\t1\t1\t0\t0\t0\t500"});
  loadTableSequences(bad.data(), bad.size());
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            "#cf00#Errors in the animation sequences of the table script#m0#"}));
  const std::string log = platform::debugLogText();
  size_t lines = 0;
  for (size_t at = log.find("Error in line: "); at != std::string::npos;
       at = log.find("Error in line: ", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2u) << log;
}

TEST_F(Sequencer, PageSavesAndLoadsTheTablesFile) {
  std::filesystem::create_directory(std::filesystem::path(dir_) / "cfg");
  settings::setTableName("Demo");
  press("Load tableName.seq");  // neither Demo.seq nor default.seq yet
  EXPECT_EQ(messages(), (std::vector<std::string>{"#cf00#No animation sequences in Demo.seq#m0#"}));

  table::animSequences()[1].keys.push_back({{1, 2, 3, 1, 1, 1, 0, 0, 0, 750}});
  platform::clearMessages();
  press("Save tableName.seq");
  EXPECT_EQ(messages(), (std::vector<std::string>{"#c0f0#Demo.seq saved#m0#"}));
  // The file is checked only after the pending save has been flushed.
  settings::flushPendingSaves();
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir_) / "cfg" / "Demo.seq"));

  table::animSequences()[1].keys.clear();
  platform::clearMessages();
  press("Load tableName.seq");
  EXPECT_EQ(messages(), (std::vector<std::string>{"#c0f0#Animation sequences loaded#m0#"}));
  ASSERT_EQ(table::animSequences()[1].keys.size(), 1u);
  EXPECT_EQ(table::animSequences()[1].keys[0].v[9], 750);
  // The empty name is restored so later tests see no table.
  settings::setTableName("");
}

}  // namespace
