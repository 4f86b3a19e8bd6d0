// The snapshot key in the stand-in simulator: the playfield window's file equals the back buffer
// the host drew in the frame after the key (taken before the overlay is drawn over it), and the
// backbox window's picture, read before the backbox's own swap, lands beside it with the
// "backglass" suffix. A second run turns the playfield a quarter turn. A third unloads the module
// while its writer still has pictures to write.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "make_table_writer.h"
#include "settings/settings_records.h"
#include "standin_trace.h"
#include "support/host_run_win32.h"

namespace {

using hostrun::kHost;
using hostrun::kLauncher;
using hostrun::kModuleDir;
using hostrun::kOut;
using wintest::quote;
using wintest::runWait;

constexpr int kKeyFrame = 8, kFrames = 12;

struct SnapshotFiles {
  pngtest::Image shot, playfield, backglass;
};

// The names of the files in dir.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE found = FindFirstFileA((dir + "\\*").c_str(), &fd);
  for (bool more = found != INVALID_HANDLE_VALUE; more; more = FindNextFileA(found, &fd) != 0)
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
  if (found != INVALID_HANDLE_VALUE) FindClose(found);
  return names;
}

// The table is "SnapTable" beside a private copy of the module, whose settings turn the playfield
// by `rotate` quarter turns; the host's command line to play it, with `options` added. The table
// has a script unless `scriptless`.
void prepareRun(const std::string& name, int rotate, const std::string& options, std::string* dirOut,
                std::string* cmdOut, bool scriptless = false) {
  const std::string dir = kOut + "\\" + name;
  CreateDirectoryA(kOut.c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  for (const std::string& f : filesIn(dir)) DeleteFileA((dir + "\\" + f).c_str());
  const std::string dll = dir + "\\ZAX.dll";
  ASSERT_TRUE(hostrun::installModule(dll));
  settings::GlobalBlock g = settings::defaultGlobalBlock();
  g.fileRead = 1;
  g.snapshotRotate = rotate;
  FILE* f = std::fopen((dir + "\\Reality.dat").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(&g, sizeof g, 1, f), 1u);
  std::fclose(f);
  maketable::TableSpec layout;
  if (!scriptless) layout.script = "' generated table\r\nSub Table1_Init()\r\nEnd Sub\r\n";
  const std::string table = dir + "\\SnapTable.fpt";
  ASSERT_EQ(maketable::writeTable(layout, table), "");
  *dirOut = dir;
  *cmdOut = quote(kLauncher) + " --dll " + quote(dll) + " " + quote(kHost) + " --registry-scope " + name +
            " --reg-reset --reg ArcadeMode=1 --table " + quote(table) + " " + options;
}

void snapshotRun(const std::string& name, int rotate, SnapshotFiles* out) {
  const std::string shot = kOut + "\\" + name + "\\shot.png";
  // Print Screen, the default snapshot key, pressed before frame 8: the module sees it in that
  // frame's swap and saves at the start of the next frame's.
  std::string dir, cmd;
  prepareRun(name, rotate,
             "--frames " + std::to_string(kFrames) + " --key " + std::to_string(kKeyFrame) + ":0x2C --shot " +
                 std::to_string(kKeyFrame + 1) + ":" + quote(shot),
             &dir, &cmd);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(runWait(cmd), 0) << cmd;
  std::string error;
  ASSERT_TRUE(pngtest::readPng(shot, &out->shot, &error)) << error;
  ASSERT_TRUE(pngtest::readPng(dir + "\\SnapTable.png", &out->playfield, &error)) << error;
  ASSERT_TRUE(pngtest::readPng(dir + "\\SnapTablebackglass.png", &out->backglass, &error)) << error;
  EXPECT_EQ(GetFileAttributesA((dir + "\\SnapTable2.png").c_str()), INVALID_FILE_ATTRIBUTES)
      << "one key press, one snapshot";
}

TEST(Snapshot, ThePlayfieldFileEqualsTheBackBufferAndTheBackboxGoesBesideIt) {
  SnapshotFiles r;
  snapshotRun("snapshot", 0, &r);
  if (HasFatalFailure()) return;
  ASSERT_EQ(r.playfield.width, r.shot.width);
  ASSERT_EQ(r.playfield.height, r.shot.height);
  size_t differing = 0;
  for (size_t i = 0; i < r.shot.rgb.size(); ++i) differing += r.shot.rgb[i] != r.playfield.rgb[i];
  EXPECT_EQ(differing, 0u) << "bytes of the snapshot that differ from the host's back buffer";
  EXPECT_GT(r.backglass.width, 0);
  EXPECT_NE(r.backglass.rgb, r.playfield.rgb);
  // The simulator fills a back buffer it has swapped with magenta: the backbox's picture is read
  // before its own swap, not at the playfield's, when its back buffer is undefined.
  size_t undefined = 0;
  for (size_t i = 0; i + 2 < r.backglass.rgb.size(); i += 3)
    undefined += r.backglass.rgb[i] == 255 && r.backglass.rgb[i + 1] == 0 && r.backglass.rgb[i + 2] == 255;
  EXPECT_EQ(undefined, 0u);
}

TEST(Snapshot, ARotatedPlayfieldIsTheBackBufferTurnedClockwise) {
  SnapshotFiles r;
  snapshotRun("snapshot-rotated", 1, &r);
  if (HasFatalFailure()) return;
  const int W = r.shot.width, H = r.shot.height;
  ASSERT_EQ(r.playfield.width, H);
  ASSERT_EQ(r.playfield.height, W);
  // Row r, column c of the turned picture is row H-1-c, column r of the back buffer (top rows first).
  size_t differing = 0;
  for (int row = 0; row < W; ++row)
    for (int col = 0; col < H; ++col)
      for (int k = 0; k < 3; ++k)
        differing += r.playfield.rgb[(size_t(row) * H + col) * 3 + k] !=
                     r.shot.rgb[(size_t(H - 1 - col) * W + row) * 3 + k];
  EXPECT_EQ(differing, 0u);
}

// The module unloaded while its snapshot writer still has pictures to write: Print Screen is
// pressed twice, so that the swaps of the last frame and the one before it queue a picture each
// (with the backglass beside it), and the host lets go of the module right after the last frame. The writer keeps the module
// loaded until its last file is in place; the host goes on drawing after the unload and ends
// cleanly, and every picture under a snapshot name is whole, with no temporary file left behind.
// The table has no script: a script engine the host still holds is another matter.
TEST(Snapshot, UnloadingTheModuleWhileTheWriterRunsLeavesWholePicturesAndTheHostPlaying) {
  const std::string name = "snapshot-unload";
  const std::string trace = kOut + "\\" + name + "\\run.trace";
  std::string dir, error;
  // The writer still runs at the unload when the module outlives the host's reference; a host
  // thread held up past the writer's end does not try the case, so such a run is played again.
  int heldMs = 0;
  for (int attempt = 0; attempt < 3 && heldMs == 0; ++attempt) {
    std::string cmd;
    prepareRun(name, 0,
               "--frames " + std::to_string(kFrames) + " --key " + std::to_string(kFrames - 4) + ":0x2C --key " +
                   std::to_string(kFrames - 2) + ":0x2C --unload-module ZAX.dll --trace " + quote(trace),
               &dir, &cmd, true);
    if (HasFatalFailure()) return;
    ASSERT_EQ(runWait(cmd), 0) << cmd;
    standin::Trace t;
    ASSERT_TRUE(standin::readTrace(trace, &t, &error)) << error;
    EXPECT_TRUE(t.has("unload", "ZAX.dll ok"));
    EXPECT_EQ(t.endFrames, kFrames + 1) << "the frames, and one drawn after the unload";
    const std::string held = t.first("unload-held");
    ASSERT_EQ(held.rfind("ZAX.dll ", 0), 0u) << held;
    heldMs = std::atoi(held.c_str() + 8);
  }
  EXPECT_GT(heldMs, 0) << "the writer had always finished before the unload";

  int playfields = 0;
  for (const std::string& f : filesIn(dir)) {
    SCOPED_TRACE(f);
    EXPECT_EQ(f.find(".zaxtmp"), std::string::npos) << "a temporary file left behind";
    if (f.size() < 4 || f.compare(f.size() - 4, 4, ".png") != 0) continue;
    ASSERT_EQ(f.rfind("SnapTable", 0), 0u);
    pngtest::Image img;
    EXPECT_TRUE(pngtest::readPng(dir + "\\" + f, &img, &error)) << error;
    playfields += f.find("backglass") == std::string::npos;
  }
  // The second press finds the first one's two pictures still waiting on a busy machine; at most
  // two wait, so its playfield may be refused (with the "not saved" message) and only the first
  // one's written.
  EXPECT_GE(playfields, 1);
  EXPECT_LE(playfields, 2);
}

}  // namespace
