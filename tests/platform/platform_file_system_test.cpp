// The module's paths are UTF-8: a file named in any alphabet is written, read, found, renamed and
// appended to under exactly that name (on Windows, whatever the code page), and a name is shown in
// the code page of the host's font.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "platform/platform_file_system.h"
#include "platform/platform_data_files.h"
#include "support/temp_folder.h"

namespace {

// "Tïsch – Ωmega": Ω is in no Western code page, ï and the dash are in some.
const std::string kName = "T\xC3\xAFsch \xE2\x80\x93 \xCE\xA9mega";

#ifdef _WIN32
std::wstring wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring w(size_t(n > 0 ? n : 1), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, w.data(), n);
  return w;
}
#endif

// Whether the file system holds a file of exactly this UTF-8 name.
bool existsExactly(const std::string& path) {
#ifdef _WIN32
  return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  struct stat st;
  return stat(path.c_str(), &st) == 0;
#endif
}

void removeExactly(const std::string& path) {
#ifdef _WIN32
  DeleteFileW(wide(path).c_str());
  RemoveDirectoryW(wide(path).c_str());
#else
  std::remove(path.c_str());
#endif
}

TEST(PlatformPath, AFileNamedInAnyAlphabetKeepsItsName) {
  const std::string dir = testsupport::makeTempDir("zax-path-");
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + platform::kPathSeparator + kName + ".cfg";
  const char text[] = "profile";
  ASSERT_TRUE(platform::writeFileReplacing(path.c_str(), text, sizeof text));
  EXPECT_TRUE(existsExactly(path));
  EXPECT_TRUE(platform::isRegularFile(path.c_str()));
  uint64_t time = 0;
  EXPECT_TRUE(platform::fileModifiedTime(path.c_str(), time));
  char back[sizeof text] = {};
  EXPECT_EQ(platform::readFileStart(path.c_str(), back, sizeof back), long(sizeof text));
  EXPECT_STREQ(back, text);
  platform::FileReader reader;
  ASSERT_TRUE(reader.open(path.c_str()));
  EXPECT_EQ(reader.size(), sizeof text);
  reader.close();

  const std::string renamed = dir + platform::kPathSeparator + kName + ".old";
  ASSERT_TRUE(platform::renameFile(path.c_str(), renamed.c_str()));
  EXPECT_TRUE(existsExactly(renamed));
  EXPECT_FALSE(existsExactly(path));
  std::FILE* f = platform::openFile(renamed.c_str(), "ab");
  ASSERT_NE(f, nullptr);
  EXPECT_GE(std::fputs("+", f), 0);
  std::fclose(f);
  EXPECT_EQ(platform::readFileStart(renamed.c_str(), back, sizeof back), long(sizeof text));
  removeExactly(renamed);
  removeExactly(dir);
}

#ifdef _WIN32
TEST(PlatformPath, ANameIsShownInTheCodePage) {
  if (GetACP() != 1252) GTEST_SKIP() << "code page " << GetACP();
  // Omega is not in the code page: its nearest letter or '?' stands for it.
  const std::string shown = platform::pathForDisplay(kName.c_str());
  ASSERT_EQ(shown.size(), 13u) << shown;
  EXPECT_EQ(shown.substr(0, 8), "T\xEFsch \x96 ");
  EXPECT_EQ(shown.substr(9), "mega");
  // A name written in the code page by an older build is shown as it was.
  EXPECT_EQ(platform::pathForDisplay("Tisch \xE4"), "Tisch \xE4");
}
#endif

}  // namespace
