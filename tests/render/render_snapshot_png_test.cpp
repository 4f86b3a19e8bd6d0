// The snapshot's PNG file: written beside its name and put in place, so a failure leaves the file
// that had the name as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <opencv2/core.hpp>

#include "platform/platform_file_system.h"
#include "render/render_snapshot.h"
#include "support/temp_folder.h"

namespace {

using namespace render;

constexpr char S = platform::kPathSeparator;

// A write that fails (nothing to encode, or a disk that refuses the new file) leaves the file that
// had the name as it was: a snapshot on a full disk never costs the oldest of the five.
TEST(SnapshotFiles, APictureThatCannotBeWrittenLeavesTheFileUnderItsNameAsItWas) {
  const std::string dir = testsupport::makeTempDir("zax-snap-") + S;
  ASSERT_NE(dir.size(), 1u);
  const std::string name = dir + "pinball.png";
  const std::string old = "an older snapshot";
  std::FILE* f = std::fopen(name.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(old.data(), 1, old.size(), f);
  std::fclose(f);
  const cv::Mat picture(4, 6, CV_8UC3, cv::Scalar(10, 20, 30));
  EXPECT_FALSE(writeSnapshotPng(name, cv::Mat()));
  std::filesystem::create_directory(name + ".zaxtmp");  // where the new file would go: refused
  EXPECT_FALSE(writeSnapshotPng(name, picture));
  EXPECT_EQ(std::filesystem::file_size(name), old.size());
  std::filesystem::remove(name + ".zaxtmp");
  EXPECT_TRUE(writeSnapshotPng(name, picture));
  EXPECT_GT(std::filesystem::file_size(name), old.size());
  EXPECT_FALSE(std::filesystem::exists(name + ".zaxtmp"));
}

}  // namespace
