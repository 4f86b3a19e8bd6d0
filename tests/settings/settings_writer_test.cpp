// Automatic saves leave the drawing thread: the writer thread writes the newest content of each
// file, ends when it has nothing to write, and a file that keeps failing is retried after a
// growing wait and reported to the player once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform_data_files.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace settings;

namespace {

// What the stand-in writer saw: the thread, the path and the first camera X of the content.
struct Write {
  std::thread::id thread;
  std::string path;
  double camX;
};

std::mutex g_m;
std::condition_variable g_cv;
std::vector<Write> g_writes;
bool g_hold = false;      // writes on another thread wait here until released
bool g_failing = false;   // every write fails
std::thread::id g_testThread;
std::atomic<double> g_now{0};
std::vector<std::string> g_messages;

bool standInWrite(const char* path, const void* data, size_t size) {
  double camX = 0;
  if (size >= 16) std::memcpy(&camX, static_cast<const char*>(data) + 8, 8);
  std::unique_lock<std::mutex> lk(g_m);
  g_writes.push_back({std::this_thread::get_id(), path, camX});
  g_cv.notify_all();
  // A write on the caller's own thread must not wait: it would wait for itself.
  if (std::this_thread::get_id() != g_testThread)
    g_cv.wait_for(lk, std::chrono::seconds(20), [] { return !g_hold; });
  return !g_failing;
}

double standInNow() { return g_now.load(); }

void recordMessage(int, int, float, bool, unsigned, const char* text) {
  g_messages.push_back(text);
}

class Saves : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::makeTempDir("zax-saves-");
    ASSERT_FALSE(dir_.empty());
    fs::create_directories(dir_ + "/cfg");
    resetStore();
    setModuleFolder(dir_.c_str());
    setTableName("Table");
    globalBlock().forceArcadeMode = 1;
    globalBlock().basicMenu = 0;
    ASSERT_TRUE(loadTableSettings());
    syncProfile();
    flushPendingSaves();
    g_writes.clear();
    g_messages.clear();
    g_hold = g_failing = false;
    g_now = 0;
    g_testThread = std::this_thread::get_id();
    saveWriterEntries().writeFile = standInWrite;
    saveWriterEntries().nowMs = standInNow;
    storeEntries().message = recordMessage;
  }
  void TearDown() override {
    release();
    resetStore();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void release() {
    std::lock_guard<std::mutex> lk(g_m);
    g_hold = false;
    g_cv.notify_all();
  }
  // One frame in which the menu changed the camera.
  void editFrame(double camX) {
    liveProfile().camPos[0] = camX;
    syncProfile();
  }
  // Attempts on the table's file in the "cfg" sub-folder (a failed one also tries the fallback).
  size_t tableWrites() {
    const char sep = platform::kPathSeparator;
    const std::string table = dir_ + sep + "cfg" + sep + "Table.cfg";
    std::lock_guard<std::mutex> lk(g_m);
    size_t n = 0;
    for (const Write& w : g_writes) n += w.path == table;
    return n;
  }

  std::string dir_;
};

TEST_F(Saves, FramesHandTheFileToTheWriterWhichWritesOnlyTheNewestContent) {
  g_hold = true;
  editFrame(1);
  {
    std::unique_lock<std::mutex> lk(g_m);
    ASSERT_TRUE(g_cv.wait_for(lk, std::chrono::seconds(20), [] { return !g_writes.empty(); }));
  }
  // The writer is busy with the first content; the frames go on and only hand content over.
  for (double x : {2.0, 3.0, 4.0, 5.0}) editFrame(x);
  release();
  waitForSaveWriter();  // returns once the writer, with nothing left, has ended by itself

  std::lock_guard<std::mutex> lk(g_m);
  std::vector<double> written;
  for (const Write& w : g_writes) {
    EXPECT_NE(w.thread, g_testThread) << "written on the drawing thread";
    written.push_back(w.camX);
  }
  EXPECT_EQ(written, (std::vector<double>{1, 5}));
}

TEST_F(Saves, FailingFileIsRetriedAfterAGrowingWaitAndReportedOnce) {
  g_failing = true;
  editFrame(1);
  waitForSaveWriter();
  // (time of a frame, attempts on the table's file by then): waits of 250, 500, 1000 ... ms,
  // at most 8000.
  const struct {
    double now;
    size_t attempts;
  } frames[] = {{0, 1},      {100, 1},     {249, 1},     {250, 2},     {700, 2},
                {750, 3},    {1749, 3},    {1750, 4},    {3750, 5},    {7750, 6},
                {15749, 6},  {15750, 7},   {23749, 7},   {23750, 8}};
  for (const auto& f : frames) {
    g_now = f.now;
    syncProfile();
    waitForSaveWriter();
    EXPECT_EQ(tableWrites(), f.attempts) << "at " << f.now << " ms";
  }
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "#cf00#Cannot save Table.cfg#m0#");

  // Saved again, then failing anew: one more message.
  g_failing = false;
  g_now = 31750;
  syncProfile();
  waitForSaveWriter();
  g_failing = true;
  editFrame(2);
  waitForSaveWriter();
  syncProfile();
  ASSERT_EQ(g_messages.size(), 2u);
  EXPECT_EQ(g_messages[1], "#cf00#Cannot save Table.cfg#m0#");

  // Context deletion does not wait for the retry time: the flush writes it now.
  g_failing = false;
  const size_t before = tableWrites();
  flushPendingSaves();
  EXPECT_EQ(tableWrites(), before + 1);
  flushPendingSaves();
  EXPECT_EQ(tableWrites(), before + 1) << "nothing left to write";
}

}  // namespace
