// Snapshot files: the folders, the name rule (the sixth snapshot overwrites the oldest of five)
// and the playfield's flips and rotations.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <opencv2/core.hpp>

#include "platform/platform_file_system.h"
#include "render/render_snapshot.h"
#include "support/temp_folder.h"

namespace {

using namespace render;

// Creates the file with a modification time `seconds` after a fixed point an hour ago.
void touch(const std::string& path, long seconds) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fclose(f);
  static const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(path, base + std::chrono::seconds(seconds));
}

constexpr char S = platform::kPathSeparator;

TEST(SnapshotNames, FreeNamesFirstThenTheOldestOfFive) {
  const std::string dir = testsupport::makeTempDir("zax-snap-") + S;
  ASSERT_NE(dir.size(), 1u);
  const char* expected[] = {"pinball.png", "pinball2.png", "pinball3.png", "pinball4.png", "pinball5.png"};
  // Five snapshots take the five names in order.
  for (int i = 0; i < 5; ++i) {
    const std::string name = snapshotFileName(dir, "pinball", "");
    EXPECT_EQ(name, dir + expected[i]);
    touch(name, 1000 + i);
  }
  // The sixth overwrites the oldest, the seventh the next oldest.
  std::string name = snapshotFileName(dir, "pinball", "");
  EXPECT_EQ(name, dir + "pinball.png");
  touch(name, 2000);
  EXPECT_EQ(snapshotFileName(dir, "pinball", ""), dir + "pinball2.png");
  // Whichever is oldest, by modification time, not by number.
  touch(dir + "pinball2.png", 3000);
  touch(dir + "pinball4.png", 10);
  EXPECT_EQ(snapshotFileName(dir, "pinball", ""), dir + "pinball4.png");
  // A freed name is taken before any is overwritten; the suffix belongs to the stem.
  std::remove((dir + "pinball3.png").c_str());
  EXPECT_EQ(snapshotFileName(dir, "pinball", ""), dir + "pinball3.png");
  EXPECT_EQ(snapshotFileName(dir, "pinball", "backglass"), dir + "pinballbackglass.png");
}

TEST(SnapshotNames, FoldersAreRelativeToTheModuleUnlessTheyNameADrive) {
  struct Case {
    const char* setting;
    std::string folder;
  } cases[] = {
      {"", std::string("zax") + S},
      {"shots", std::string("zax") + S + "shots" + S},
      {"shots\\", std::string("zax") + S + "shots\\"},
      {"D:\\Pictures", std::string("D:\\Pictures") + S},
      {"D:\\Pictures\\", "D:\\Pictures\\"},
#ifndef _WIN32
      {"/abs/shots", "/abs/shots/"},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(snapshotFolder(c.setting, "zax"), c.folder) << c.setting;

  // Folders are cut to 259 characters, the separator included.
  const std::string longFolder = "D:" + std::string(400, 'a');
  const std::string f = snapshotFolder(longFolder.c_str(), "/zax");
  EXPECT_EQ(f.size(), 259u);
  EXPECT_EQ(f.back(), S);
}

// A picture whose every pixel tells where it came from (blue = column, green = row).
cv::Mat labelled(int w, int h) {
  cv::Mat m(h, w, CV_8UC3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x), uchar(y), 7);
  return m;
}

TEST(SnapshotOrientation, FlipsThenQuarterTurnsClockwise) {
  // 3 x 2 picture; where its top-left pixel (0, 0) and top-right pixel (2, 0) end up.
  struct Case {
    int flip, rotate;
    int w, h;
    cv::Point topLeftTo, topRightTo;
  } cases[] = {
      {0, 0, 3, 2, {0, 0}, {2, 0}},
      {1, 0, 3, 2, {0, 1}, {2, 1}},  // vertical
      {2, 0, 3, 2, {2, 0}, {0, 0}},  // horizontal
      {3, 0, 3, 2, {2, 1}, {0, 1}},  // both
      {0, 1, 2, 3, {1, 0}, {1, 2}},  // 90 degrees clockwise: the top row becomes the right column
      {0, 2, 3, 2, {2, 1}, {0, 1}},
      {0, 3, 2, 3, {0, 2}, {0, 0}},  // 270: the top row becomes the left column, upwards
      {2, 1, 2, 3, {1, 2}, {1, 0}},  // the flip comes first
  };
  const cv::Mat src = labelled(3, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flip " << c.flip << " rotate " << c.rotate);
    const cv::Mat out = orientPlayfield(src, c.flip, c.rotate);
    ASSERT_EQ(out.cols, c.w);
    ASSERT_EQ(out.rows, c.h);
    EXPECT_EQ(out.at<cv::Vec3b>(c.topLeftTo), cv::Vec3b(0, 0, 7));
    EXPECT_EQ(out.at<cv::Vec3b>(c.topRightTo), cv::Vec3b(2, 0, 7));
  }
  const cv::Mat hd = orientPlayfield(cv::Mat(1080, 1920, CV_8UC3, cv::Scalar(1, 2, 3)), 0, 1);
  EXPECT_EQ(hd.cols, 1080);
  EXPECT_EQ(hd.rows, 1920);
}

}  // namespace
