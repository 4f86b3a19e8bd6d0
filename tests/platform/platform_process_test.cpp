// The process the module runs in: its command line and the folder of the module's own file.
#include "platform/platform_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(PlatformProcess, TheCommandLineAndFolderAreThoseOfThisProgram) {
  const std::string line = platform::processCommandLine();
  EXPECT_NE(line.find("platform_test"), std::string::npos) << line;
  EXPECT_EQ(line.find('\0'), std::string::npos);
  ASSERT_FALSE(line.empty());
  EXPECT_NE(line.back(), ' ');

  const std::string folder = platform::moduleFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), '/');
  EXPECT_NE(folder.back(), '\\');
  EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
}

#ifndef _WIN32
// Natively, tests stand in for the host process; the values are taken as they are, empty too.
TEST(PlatformProcess, NativeStandInsReplaceTheProcessValues) {
  const std::string line = platform::processCommandLine(), folder = platform::moduleFolder();
  platform::setNativeCommandLine("\"C:\\Games\\Future Pinball.exe\" /open \"table.fpt\" /play");
  platform::setNativeModuleFolder("");
  EXPECT_EQ(platform::processCommandLine(), "\"C:\\Games\\Future Pinball.exe\" /open \"table.fpt\" /play");
  EXPECT_EQ(platform::moduleFolder(), "");
  platform::setNativeCommandLine(line);  // the values read before, for the tests that follow
  platform::setNativeModuleFolder(folder);
}
#endif

}  // namespace
