// Data files: the temporary file beside a replacing write, the write that leaves the old file or
// the new one and nothing else, and reads of a file's start.
#include "platform/platform_data_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(PlatformDataFiles, TemporaryFileSitsBesideTheTargetWithinTheLimits) {
  const std::string name248(248, 'n'), name249(249, 'n');
  struct Case {
    std::string path;
    size_t outSize;
    bool ok;
    std::string temporary;
  };
  const Case cases[] = {
      {"a/b.cfg", 64, true, "a/b.cfg.zaxtmp"},
      {"C:\\x\\b.cfg", 64, true, "C:\\x\\b.cfg.zaxtmp"},
      {"a/b.cfg", 15, true, "a/b.cfg.zaxtmp"},   // just fits with its terminator
      {"a/b.cfg", 14, true, "a/b.cf~"},          // the path limit: same length, last character
      {"a/b.cf~", 14, true, "a/b.cf_"},
      {"a/" + name248, 1024, true, "a/" + name248 + ".zaxtmp"},  // a name of 255 bytes
      {"a/" + name249, 1024, true, "a/" + name248 + "~"},        // the name limit
      {"a/b.cfg", 8, true, "a/b.cf~"},
      {"a/b.cfg", 7, false, ""},  // the target itself does not fit
      {"a/", 64, false, ""},      // no name
      {"", 64, false, ""},
  };
  for (const Case& c : cases) {
    char out[1024];
    std::memset(out, 'x', sizeof out);
    ASSERT_LE(c.outSize, sizeof out);
    EXPECT_EQ(platform::temporaryPathFor(c.path.c_str(), out, c.outSize), c.ok) << c.path << " " << c.outSize;
    if (c.ok) {
      EXPECT_EQ(std::string(out), c.temporary) << c.path << " " << c.outSize;
    }
  }
  char out[8];
  EXPECT_FALSE(platform::temporaryPathFor(nullptr, out, sizeof out));
  EXPECT_FALSE(platform::temporaryPathFor("a", out, 0));
}

class PlatformDataFilesOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::makeTempDir("zax-data-");
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string path(const char* name) const { return (fs::path(dir) / name).string(); }
  static std::string content(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Names in the folder, sorted.
  std::string listing() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    std::string out;
    for (const std::string& n : names) out += n + " ";
    return out;
  }
  std::string dir;
};

TEST_F(PlatformDataFilesOnDisk, AReplacingWriteLeavesTheNewContentAndNoTemporaryFile) {
  const std::string target = path("settings.dat");
  ASSERT_TRUE(platform::writeFileReplacing(target.c_str(), "a longer old content", 20));
  ASSERT_TRUE(platform::writeFileReplacing(target.c_str(), "new", 3));
  EXPECT_EQ(content(target), "new");
  ASSERT_TRUE(platform::writeFileReplacing(target.c_str(), nullptr, 0));
  EXPECT_EQ(content(target), "");
  EXPECT_EQ(listing(), "settings.dat ");
}

TEST_F(PlatformDataFilesOnDisk, AFailedWriteLeavesTheTargetAsItWas) {
  const std::string target = path("settings.dat");
  ASSERT_TRUE(platform::writeFileReplacing(target.c_str(), "old", 3));
  EXPECT_FALSE(platform::writeFileReplacing(target.c_str(), nullptr, 5));  // no bytes to write
  EXPECT_EQ(content(target), "old");

  // The rename over a folder fails: the folder stays and the temporary file is gone.
  ASSERT_TRUE(fs::create_directory(path("sub")));
  EXPECT_FALSE(platform::writeFileReplacing(path("sub").c_str(), "new", 3));
  EXPECT_TRUE(fs::is_directory(path("sub")));
  // The temporary file cannot be made in a missing folder.
  EXPECT_FALSE(platform::writeFileReplacing(path("missing/settings.dat").c_str(), "new", 3));
  EXPECT_EQ(listing(), "settings.dat sub ");
}

TEST_F(PlatformDataFilesOnDisk, ReadsTakeTheStartOfAFile) {
  const std::string file = path("calibration.dat");
  ASSERT_TRUE(platform::writeFileReplacing(file.c_str(), "0123456789", 10));
  char buf[16];
  std::memset(buf, '.', sizeof buf);
  EXPECT_EQ(platform::readFileStart(file.c_str(), buf, 4), 4);
  EXPECT_EQ(std::string(buf, 6), "0123..");
  std::memset(buf, '.', sizeof buf);
  EXPECT_EQ(platform::readFileStart(file.c_str(), buf, sizeof buf), 10);  // a short file
  EXPECT_EQ(std::string(buf, 12), "0123456789..");

  ASSERT_TRUE(fs::create_directory(path("sub")));
  for (const std::string& p : {path("missing"), path("sub"), std::string()})
    EXPECT_EQ(platform::readFileStart(p.c_str(), buf, sizeof buf), -1) << p;
}

}  // namespace
