// The debug log file in the module's folder: each text appended as a line, and a file that cannot
// be named or opened reported, never another file written instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/platform_file_system.h"
#include "render/render_debug_log.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"

namespace {

constexpr char S = platform::kPathSeparator;

class DebugLog : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testsupport::makeTempDir("zax-debug-log-");
    ASSERT_FALSE(folder_.empty());
    settings::setModuleFolder(folder_.c_str());
  }
  void TearDown() override {
    settings::setModuleFolder("");
    std::filesystem::remove_all(folder_);
  }
  std::string text() const {
    std::ifstream in(folder_ + S + "ZAX_debug.log", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string folder_;
};

TEST_F(DebugLog, EachTextIsAppendedAsALine) {
  {
    std::ofstream earlier(folder_ + S + "ZAX_debug.log", std::ios::binary);
    earlier << "from an earlier run\n";
  }
  for (const char* t : {"plain", "with its break\n", "", "two\nlines"}) EXPECT_TRUE(render::appendDebugLogFile(t)) << t;
  EXPECT_EQ(text(), "from an earlier run\nplain\nwith its break\n\ntwo\nlines\n");
}

TEST_F(DebugLog, NoTextOrNoFileIsReportedAndWritesNothing) {
  EXPECT_FALSE(render::appendDebugLogFile(nullptr));
  // A folder that is not there.
  settings::setModuleFolder((folder_ + S + "gone").c_str());
  EXPECT_FALSE(render::appendDebugLogFile("lost"));
  // A folder whose name fits but whose log file's does not: the path cut short would name another
  // file in the same folder.
  std::string longFolder = folder_;
  while (longFolder.size() + 14 < settings::kPathBytes) longFolder += std::string(1, S) + ".";
  ASSERT_LT(longFolder.size(), settings::kPathBytes);
  settings::setModuleFolder(longFolder.c_str());
  ASSERT_STREQ(settings::moduleFolder(), longFolder.c_str());
  EXPECT_FALSE(render::appendDebugLogFile("cut"));
  EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

}  // namespace
