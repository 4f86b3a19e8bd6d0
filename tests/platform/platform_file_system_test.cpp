// Files by UTF-8 path: a file named in any alphabet is written, read, found, renamed and appended
// to under exactly that name (on Windows, whatever the code page), and a name is shown in the code
// page of the host's font; reads by offset and of whole files stay inside the file and its limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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

TEST(PlatformFileSystem, AFileNamedInAnyAlphabetKeepsItsName) {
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
TEST(PlatformFileSystem, ANameIsShownInTheCodePage) {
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

// A folder with a ten-byte file "ten", an empty file "empty" and a folder "sub".
class PlatformFileSystemOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::makeTempDir("zax-files-");
    ASSERT_FALSE(dir.empty());
    write("ten", "0123456789");
    write("empty", "");
    ASSERT_TRUE(std::filesystem::create_directory(path("sub")));
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string path(const char* name) const { return dir + platform::kPathSeparator + name; }
  void write(const char* name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string dir;
};

TEST_F(PlatformFileSystemOnDisk, ReadsByOffsetStayInsideTheFile) {
  platform::FileReader reader;
  EXPECT_FALSE(reader.open(path("missing").c_str()));
  EXPECT_FALSE(reader.open(path("sub").c_str()));
  char out[16];
  EXPECT_FALSE(reader.readAt(0, out, 1));  // not open
  ASSERT_TRUE(reader.open(path("ten").c_str()));
  ASSERT_EQ(reader.size(), 10u);
  struct Case {
    uint64_t offset;
    size_t len;
    bool ok;
  };
  for (const Case& c : {Case{0, 10, true}, Case{4, 6, true}, Case{10, 0, true}, Case{9, 2, false},
                        Case{11, 0, false}, Case{~uint64_t(0), 2, false}}) {
    std::memset(out, 0, sizeof out);
    EXPECT_EQ(reader.readAt(c.offset, out, c.len), c.ok) << c.offset << "+" << c.len;
    if (c.ok) {
      EXPECT_EQ(std::string(out, c.len), std::string("0123456789").substr(size_t(c.offset), c.len));
    }
  }
  reader.close();
  EXPECT_FALSE(reader.isOpen());
  EXPECT_EQ(reader.size(), 0u);
}

TEST_F(PlatformFileSystemOnDisk, WholeFilesAreReadUpToTheirLimit) {
  struct Case {
    const char* name;
    uint64_t maxBytes;
    platform::ReadFileResult result;
    std::string content;
  };
  const Case cases[] = {
      {"ten", 10, platform::ReadFileResult::Ok, "0123456789"},
      {"ten", 9, platform::ReadFileResult::TooLarge, ""},
      {"empty", 0, platform::ReadFileResult::Ok, ""},
      {"missing", 100, platform::ReadFileResult::Missing, ""},
      {"sub", 100, platform::ReadFileResult::Missing, ""},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out = {'o', 'l', 'd'};  // replaced, or emptied on failure
    EXPECT_EQ(platform::readWholeFile(path(c.name).c_str(), out, c.maxBytes), c.result) << c.name;
    EXPECT_EQ(std::string(out.begin(), out.end()), c.content) << c.name;
  }
}

TEST_F(PlatformFileSystemOnDisk, OnlyExistingFilesAreRegularAndARenameNeverReplacesOne) {
  EXPECT_TRUE(platform::isRegularFile(path("empty").c_str()));
  for (const std::string& p : {path("sub"), path("missing"), std::string()})
    EXPECT_FALSE(platform::isRegularFile(p.c_str())) << p;
  EXPECT_FALSE(platform::isRegularFile(nullptr));
  uint64_t time = 7;
  EXPECT_FALSE(platform::fileModifiedTime(path("missing").c_str(), time));
  EXPECT_EQ(time, 7u);

  EXPECT_FALSE(platform::renameFile(path("ten").c_str(), path("empty").c_str()));
  std::vector<uint8_t> out;
  EXPECT_EQ(platform::readWholeFile(path("empty").c_str(), out, 100), platform::ReadFileResult::Ok);
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(platform::isRegularFile(path("ten").c_str()));
  EXPECT_FALSE(platform::renameFile(path("missing").c_str(), path("other").c_str()));
  EXPECT_FALSE(platform::isRegularFile(path("other").c_str()));
}

}  // namespace
