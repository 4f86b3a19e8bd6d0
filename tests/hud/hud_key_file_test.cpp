// The key file: its read and rewrite rules, the old file's name, the paths.
#include <gtest/gtest.h>

#include <string>

#include "render/render_snapshot_request.h"
#include "keys_fixture.h"

using namespace hud;
using namespace keys_test;

namespace {

// Tests reading the key file through frame() and parseKeyFile. Covered: writing defaults when the
// file is missing, the value syntax, which files get rewritten, reading only once, renaming the
// old Keyboard.cfg, and trimming and cutting the snapshot paths. A file missing any entry is
// written back in full, with each value just read. A complete file is left untouched.
TEST_F(Keys, MissingFileIsWrittenWithTheDefaults) {
  frame();
  EXPECT_EQ(readAll(keyFile()), kDefaultFile);
}

TEST_F(Keys, FileReadRules) {
  const std::string full =
      "Menu = 192\nMenu2 = \"Q\"\nLeft = 37\nRight = 39\nUp = 38\nDown = 40\nEnter = 13\n"
      "Snapshot = 44\n3DSwitch = 9999\nSaveXML = 9999\nHeadTracking = 72\nForceArcadeMode = 0\n"
      "SnapShotPath = \t C:\\shots  \r\nSnapShotBackboxPath = D:\\bb\n";
  struct Case {
    const char* name;
    std::string content;
    int binding;
    int expected;
    bool rewritten;
  } cases[] = {
      {"only Menu in quotes", "Menu = \"A\"\n", kBindMenu, 65, true},
      {"last line without newline", "Left = 37", kBindLeft, 37, true},
      {"no equals sign keeps the default", "Left 37\n", kBindLeft, 37, true},
      {"digits around junk", "Up =\t4x2\n", kBindUp, 42, true},
      {"runaway number saturates", "Down = 99999999999999999999\n", kBindDown, 2147483647, true},
      {"complete file", full, kBindHeadTracking, 72, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is read once per process, so each case needs keysReset to be read again.
    keysReset();
    writeAll(keyFile(), c.content);
    frame();
    EXPECT_EQ(keyCodes[c.binding], c.expected);
    const std::string after = readAll(keyFile());
    if (!c.rewritten) {
      EXPECT_EQ(after, c.content);
      EXPECT_STREQ(render::snapShotPath, "C:\\shots");
      EXPECT_STREQ(render::snapShotBackboxPath, "D:\\bb");
      continue;
    }
    // All 14 entries, one per line, with the value just read.
    int lines = 0;
    for (char ch : after) lines += ch == '\n';
    // A rewritten file has exactly kKeyFileEntries lines.
    EXPECT_EQ(lines, kKeyFileEntries);
    char expectedLine[64];
    const int v = c.expected;
    // Letters and digits are written in quotes and other codes as numbers. For example, 65 becomes
    // Menu = "A" and 37 becomes Left = 37.
    if ((v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9'))
      std::snprintf(expectedLine, sizeof expectedLine, "%s = \"%c\"\n", keyFileName(c.binding), v);
    else
      std::snprintf(expectedLine, sizeof expectedLine, "%s = %d\n", keyFileName(c.binding), v);
    EXPECT_NE(after.find(expectedLine), std::string::npos) << after;
  }
}

TEST_F(Keys, LastLineWithoutNewlineIsReadAsWritten) {
  struct Case {
    const char* name;
    std::string text;
    int binding;
    int expected;
    int read;
  } cases[] = {
      {"number", "Left = 37", kBindLeft, 37, 1},
      {"quoted letter", "Enter = \"W\"", kBindEnter, 'W', 1},
      {"quote at the very end", "Up = \"", kBindUp, 38, 0},
      {"nothing after the sign", "Down =  ", kBindDown, 40, 0},
      {"whole file, binding last",
       "SnapShotPath = a\nSnapShotBackboxPath = b\nMenu = 192\nMenu2 = \"Q\"\nLeft = 37\nRight = 39\n"
       "Up = 38\nDown = 40\nEnter = 13\nSnapshot = 44\n3DSwitch = 9999\nSaveXML = 9999\n"
       "HeadTracking = 0\nForceArcadeMode = 72",
       kBindForceArcadeMode, 72, kKeyFileEntries},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyFileValues v{};
    // Every binding starts at its default, so a value that is not read keeps it.
    for (int b = 0; b < kBindingCount; ++b) v.codes[b] = keyDefault(b);
    const std::vector<char> exact(c.text.begin(), c.text.end());  // no terminator to read into
    // The count returned is the number of entries read; a lone quote or an empty value counts
    // none.
    EXPECT_EQ(parseKeyFile(exact.data(), exact.size(), v), c.read);
    EXPECT_EQ(v.codes[c.binding], c.expected);
  }
}

TEST_F(Keys, FileIsReadOncePerProcess) {
  writeAll(keyFile(), "Menu = \"A\"\n");
  frame();
  writeAll(keyFile(), "Menu = \"B\"\n");
  frame();
  // The second write is never read, and navKeys reflects the same binding.
  EXPECT_EQ(keyCodes[kBindMenu], 65);
  EXPECT_EQ(navKeys().menu, 65);
}

TEST_F(Keys, OldKeyFileIsRenamedUnlessTheNewOneExists) {
  writeAll(dir_ + "/Keyboard.cfg", "Menu2 = \"W\"\n");
  frame();
  EXPECT_EQ(keyCodes[kBindMenu2], 'W');
  // With no new file, Keyboard.cfg is read and then moved away.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/Keyboard.cfg"));

  // This second read finds the file written in the first pass, so Keyboard.cfg is ignored and
  // kept.
  keysReset();
  writeAll(dir_ + "/Keyboard.cfg", "Menu2 = \"E\"\n");
  frame();
  EXPECT_EQ(keyCodes[kBindMenu2], 'W');  // zax.cfg wins; both stay
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/Keyboard.cfg"));
}

TEST_F(Keys, PathsAreTrimmedAndCut) {
  KeyFileValues v{};
  const std::string longPath(300, 'p');
  const std::string text = "SnapShotPath =   " + longPath + "\nSnapShotBackboxPath=x\n";
  EXPECT_EQ(parseKeyFile(text.data(), text.size(), v), 2);
  // Leading spaces are dropped and the 300-character path is cut to kKeyPathMax.
  EXPECT_EQ(std::string(v.snapShotPath), longPath.substr(0, kKeyPathMax));
  EXPECT_STREQ(v.snapShotBackboxPath, "x");
  // Only the first 4000 bytes count.
  const std::string late = std::string(4000, ' ') + "Menu = 5\n";
  // A non-default value shows that the late entry changed nothing.
  v.codes[kBindMenu] = 192;
  EXPECT_EQ(parseKeyFile(late.data(), late.size(), v), 0);
  EXPECT_EQ(v.codes[kBindMenu], 192);
}

}  // namespace
