// The snapshot writer's queue: at most two pictures pending, their names reserved until each file
// is written, and the results reported in the order the pictures were queued.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "render/render_snapshot_writer.h"

namespace {

using namespace render;

// A file writer held until the test lets it go; a name containing "full" cannot be written.
std::mutex g_gate;
std::condition_variable g_gateOpened;
bool g_open = true;
std::vector<std::string> g_written;  // the paths given to the writer, in order
bool heldWrite(const std::string& path, const cv::Mat& picture) {
  std::unique_lock<std::mutex> hold(g_gate);
  g_gateOpened.wait(hold, [] { return g_open; });
  g_written.push_back(path);
  return !picture.empty() && path.find("full") == std::string::npos;
}
void holdWrites(bool held) {
  {
    std::lock_guard<std::mutex> hold(g_gate);
    g_open = !held;
  }
  g_gateOpened.notify_all();
}

std::vector<bool> g_results;
void report(bool written) { g_results.push_back(written); }

class SnapshotWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    setSnapshotFileWriter(heldWrite);
    g_written.clear();
    g_results.clear();
  }
  void TearDown() override {
    holdWrites(false);
    finishSnapshotWrites();
    collectSnapshotWrites([](bool) {});
    setSnapshotFileWriter(nullptr);
  }
  static cv::Mat picture() { return cv::Mat(2, 3, CV_8UC3, cv::Scalar(1, 2, 3)); }
};

TEST_F(SnapshotWriter, TwoPicturesArePendingAtMostAndTheirNamesStayReservedUntilWritten) {
  holdWrites(true);
  EXPECT_TRUE(snapshotWriterHasRoom());
  cv::Mat first = picture(), second = picture(), third = picture();
  ASSERT_TRUE(queueSnapshotFile("a.png", std::move(first)));
  EXPECT_TRUE(first.empty()) << "the queue takes the picture over";
  ASSERT_TRUE(queueSnapshotFile("disk-full.png", std::move(second)));
  EXPECT_FALSE(snapshotWriterHasRoom());
  EXPECT_FALSE(queueSnapshotFile("c.png", std::move(third)));
  EXPECT_FALSE(third.empty()) << "a refused picture stays the caller's";
  EXPECT_TRUE(snapshotNameReserved("a.png"));
  EXPECT_TRUE(snapshotNameReserved("disk-full.png"));
  EXPECT_FALSE(snapshotNameReserved("c.png"));
  collectSnapshotWrites(report);
  EXPECT_TRUE(g_results.empty()) << "nothing finished yet";

  holdWrites(false);
  finishSnapshotWrites();
  EXPECT_EQ(g_written, (std::vector<std::string>{"a.png", "disk-full.png"}));
  EXPECT_FALSE(snapshotNameReserved("a.png"));
  EXPECT_FALSE(snapshotNameReserved("disk-full.png"));
  EXPECT_TRUE(snapshotWriterHasRoom());
  collectSnapshotWrites(report);
  EXPECT_EQ(g_results, (std::vector<bool>{true, false}));
  collectSnapshotWrites(report);
  EXPECT_EQ(g_results.size(), 2u) << "each result is reported once";
}

// Pictures queued after the writer has gone idle start it again.
TEST_F(SnapshotWriter, AQueueEmptiedAndFilledAgainIsWritten) {
  for (int round = 0; round < 3; ++round) {
    const std::string name = "shot" + std::to_string(round) + ".png";
    ASSERT_TRUE(queueSnapshotFile(name, picture())) << round;
    finishSnapshotWrites();
    EXPECT_FALSE(snapshotNameReserved(name));
  }
  collectSnapshotWrites(report);
  EXPECT_EQ(g_results, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(g_written, (std::vector<std::string>{"shot0.png", "shot1.png", "shot2.png"}));
}

}  // namespace
