// Taking a snapshot with Mesa: the request is consumed, each recorded window's back buffer lands
// in its file top row first, the playfield turned as the settings say and the other windows not,
// with the message.
#define GL_GLEXT_PROTOTYPES 1
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "gl_test_context.h"
#include "platform/platform_contexts.h"
#include "settings/settings_host.h"
#include "hud/hud_keys.h"
#include "hud/hud_overlay.h"
#include "platform/platform_gl.h"
#include "platform/platform_screen_messages.h"
#include "render/render_snapshot.h"
#include "render/render_snapshot_writer.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"

namespace {

using namespace render;

constexpr int kW = 64, kH = 48;

// A file writer held until the test lets it go: pictures stay pending.
std::mutex g_gate;
std::condition_variable g_gateOpened;
bool g_open = true;
bool heldWrite(const std::string& path, const cv::Mat& picture) {
  {
    std::unique_lock<std::mutex> hold(g_gate);
    g_gateOpened.wait(hold, [] { return g_open; });
  }
  return writeSnapshotPng(path, picture);
}
void holdWrites(bool held) {
  {
    std::lock_guard<std::mutex> hold(g_gate);
    g_open = !held;
  }
  g_gateOpened.notify_all();
}

class SnapshotGl : public ::testing::Test {
 protected:
  SnapshotGl() : ctx_(kW, kH) {}
  void SetUp() override {
    ASSERT_TRUE(ctx_.ok()) << ctx_.error();
    platform::real() = platform::systemGl();
    dir_ = testsupport::makeTempDir("zax-snapgl-");
    ASSERT_FALSE(dir_.empty());
    settings::resetStore();
    settings::setModuleFolder(dir_.c_str());
    settings::setTableName("table");
    settings::HostSettings hs = settings::hostSettings();
    hs.Width = kW;
    hs.Height = kH;
    settings::setHostSettings(hs);
    platform::HostContextTable& t = platform::contextTable();
    t = platform::HostContextTable{};
    t.active = 1;
    render::snapShotPath[0] = render::snapShotBackboxPath[0] = '\0';
    platform::clearMessages();
    collectSnapshotWrites([](bool) {});  // results of earlier tests' files

    // A grey picture with a red block at the bottom left of the window (GL rows run bottom-up).
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 8, 4);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glFinish();
  }
  void TearDown() override {
    holdWrites(false);
    finishSnapshotWrites();
    setSnapshotFileWriter(nullptr);
    platform::contextTable() = platform::HostContextTable{};
    settings::resetStore();
  }

  // The framebuffer as a top-down BGR picture.
  cv::Mat framebuffer() const {
    const std::vector<uint8_t> px = ctx_.readPixels();
    cv::Mat m(kH, kW, CV_8UC3);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t* p = &px[(static_cast<size_t>(kH - 1 - y) * kW + x) * 4];
        m.at<cv::Vec3b>(y, x) = cv::Vec3b(p[2], p[1], p[0]);
      }
    return m;
  }

  testsupport::GlTestContext ctx_;
  std::string dir_;
};

bool samePicture(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

TEST_F(SnapshotGl, TheRequestSavesTheBackBufferTopRowFirstWithItsMessage) {
  takeSnapshotIfRequested(nullptr);
  finishSnapshotWrites();
  EXPECT_FALSE(cv::imread(dir_ + "/table.png").data) << "no request, no file";

  render::snapshotRequested = true;
  takeSnapshotIfRequested(nullptr);
  EXPECT_FALSE(render::snapshotRequested);
  finishSnapshotWrites();
  EXPECT_EQ(platform::messageCount(), 0) << "the message follows the written file";
  takeSnapshotIfRequested(nullptr);
  const cv::Mat file = cv::imread(dir_ + "/table.png");
  ASSERT_TRUE(file.data);
  EXPECT_TRUE(samePicture(file, framebuffer()));
  EXPECT_EQ(file.at<cv::Vec3b>(kH - 1, 0), cv::Vec3b(0, 0, 255)) << "the red block is at the bottom";
  ASSERT_EQ(platform::messageCount(), 1);
  platform::QueuedMessage m;
  ASSERT_TRUE(platform::queuedMessage(0, m));
  EXPECT_STREQ(m.text, "#ceea#Snapshot saved#m0#");
  EXPECT_EQ(m.x, 540);
  EXPECT_EQ(m.y, 300);
}

TEST_F(SnapshotGl, OnlyThePlayfieldIsTurnedAndOtherWindowsGoToTheirFolder) {
  platform::contextTable().active = 2;  // a backbox window (the same picture here)
  settings::globalBlock().snapshotRotate = 1;
  TakeSnapshot();
  finishSnapshotWrites();
  const cv::Mat playfield = cv::imread(dir_ + "/table.png");
  const cv::Mat backglass = cv::imread(dir_ + "/tablebackglass.png");
  ASSERT_TRUE(playfield.data && backglass.data);
  EXPECT_EQ(playfield.cols, kH);
  EXPECT_EQ(playfield.rows, kW);
  // Turned clockwise: the bottom-left corner goes to the top left.
  EXPECT_EQ(playfield.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 255));
  EXPECT_TRUE(samePicture(backglass, framebuffer()));
  // A third window of the host is neither picture: its reading is not refused as a third
  // picture on its way to the disk either.
  platform::contextTable().active = 3;
  platform::clearMessages();
  TakeSnapshot();
  finishSnapshotWrites();
  EXPECT_TRUE(cv::imread(dir_ + "/tablebackglass2.png").data);
  EXPECT_EQ(platform::messageCount(), 0);
  platform::contextTable().active = 2;

  // A folder of its own for the backbox: no suffix there.
  std::strcpy(render::snapShotBackboxPath, "backbox");
  ASSERT_EQ(mkdir((dir_ + "/backbox").c_str(), 0755), 0);
  TakeSnapshot();
  finishSnapshotWrites();
  EXPECT_TRUE(cv::imread(dir_ + "/backbox/table.png").data);
  EXPECT_TRUE(cv::imread(dir_ + "/table2.png").data);
}

// A held snapshot key asks for a picture every frame: while two are on their way to the disk the
// rest are refused at once, with the "not saved" message, and nothing more is held in memory. The
// pending pictures' names are taken in memory only: no empty file stands for them on the disk
// (it would count as taken after a crash), yet a new snapshot picks the next name.
TEST_F(SnapshotGl, AtMostTwoPicturesArePendingAndTheirNamesAreTakenInMemory) {
  setSnapshotFileWriter(heldWrite);
  holdWrites(true);
  for (int i = 0; i < 5; ++i) {
    render::snapshotRequested = true;
    takeSnapshotIfRequested(nullptr);
  }
  EXPECT_FALSE(render::snapshotRequested);
  struct stat st;
  EXPECT_NE(stat((dir_ + "/table.png").c_str(), &st), 0) << "no file before its picture is written";
  ASSERT_EQ(platform::messageCount(), 3);
  platform::QueuedMessage m;
  ASSERT_TRUE(platform::queuedMessage(2, m));
  EXPECT_STREQ(m.text, "#cf00#Snapshot not saved#m0#");
  holdWrites(false);
  finishSnapshotWrites();
  setSnapshotFileWriter(nullptr);
  for (const char* name : {"/table.png", "/table2.png"})
    EXPECT_TRUE(samePicture(cv::imread(dir_ + name), framebuffer())) << name;
  EXPECT_FALSE(cv::imread(dir_ + "/table3.png").data);
}

TEST_F(SnapshotGl, AFolderThatCannotBeWrittenGivesTheFailureMessage) {
  std::strcpy(render::snapShotPath, "missing/folder");
  render::snapshotRequested = true;
  takeSnapshotIfRequested(nullptr);
  EXPECT_FALSE(render::snapshotRequested);
  finishSnapshotWrites();
  takeSnapshotIfRequested(nullptr);  // the writer's result
  platform::QueuedMessage m;
  ASSERT_TRUE(platform::queuedMessage(0, m));
  EXPECT_STREQ(m.text, "#cf00#Snapshot not saved#m0#");
}

}  // namespace
