// The module taking its per-object interceptions off and putting them back in blocks of frames
// (ZAX_ALTERNATE_HOOKS), which the frame benchmark uses to measure them inside one process: the
// host's frames come in runs of both kinds, of the block's length, and the picture is the same in
// all of them (else the benchmark would compare two different pictures).
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "standin_trace.h"
#include "support/host_run_win32.h"

namespace {

using wintest::quote;
using wintest::runWait;

struct BenchRun {
  int hooks = -1, first = -1, frames = -1;
};

std::vector<BenchRun> benchRuns(const standin::Trace& trace) {
  std::vector<BenchRun> runs;
  auto range = trace.records.equal_range("bench-run");
  for (auto it = range.first; it != range.second; ++it) {
    std::istringstream in(it->second);
    std::string w1, w2, w3;
    BenchRun r;
    in >> w1 >> r.hooks >> w2 >> r.first >> w3 >> r.frames;
    runs.push_back(r);
  }
  return runs;
}

TEST(HookAlternation, FramesComeInRunsOnAndOffAndThePictureStaysTheSame) {
  constexpr int kBlock = 4, kFirstShot = 20, kShots = 12;
  const std::string dir = hostrun::kOut + "\\hook-alternation";
  CreateDirectoryA(hostrun::kOut.c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string dll = dir + "\\ZAX.dll", trace = dir + "\\trace.txt";
  DeleteFileA(trace.c_str());
  ASSERT_TRUE(hostrun::installModule(dll));
  std::string cmd = quote(hostrun::kLauncher) + " --dll " + quote(dll) + " " + quote(hostrun::kHost) +
                    " --registry-scope hook-alternation --reg-reset --scene lit-draws --draws 300 --no-fps-line"
                    " --bench 40 --bench-runs --expect-module ZAX.dll --trace " + quote(trace);
  for (int f = kFirstShot; f < kFirstShot + kShots; ++f)
    cmd += " --shot " + std::to_string(f) + ":" + quote(dir + "\\shot-" + std::to_string(f) + ".png");
  SetEnvironmentVariableA("ZAX_ALTERNATE_HOOKS", std::to_string(kBlock).c_str());
  const int code = runWait(cmd);
  SetEnvironmentVariableA("ZAX_ALTERNATE_HOOKS", nullptr);
  hostrun::removeModule(dir);
  ASSERT_EQ(code, 0) << cmd;

  standin::Trace t;
  std::string error;
  ASSERT_TRUE(standin::readTrace(trace, &t, &error)) << error;
  const std::vector<BenchRun> runs = benchRuns(t);
  ASSERT_GE(runs.size(), 4u) << "the timed frames (30 after the warm-up) in runs of " << kBlock;
  std::set<int> states;
  for (size_t i = 0; i < runs.size(); ++i) {
    states.insert(runs[i].hooks);
    if (i > 0) {
      EXPECT_NE(runs[i].hooks, runs[i - 1].hooks) << "run " << i << " changes nothing";
    }
    // A whole block less its first and last frame; the first and the last run may be cut short by
    // the warm-up and the end.
    if (i > 0 && i + 1 < runs.size()) {
      EXPECT_EQ(runs[i].frames, kBlock - 2) << "run " << i;
      EXPECT_EQ(runs[i].first - runs[i - 1].first, kBlock) << "run " << i;
    }
  }
  EXPECT_EQ(states, (std::set<int>{0, 1}));

  const pngtest::Image first = hostrun::loadShot(dir + "\\shot-" + std::to_string(kFirstShot) + ".png");
  ASSERT_GT(first.width, 0);
  for (int f = kFirstShot + 1; f < kFirstShot + kShots; ++f) {
    const pngtest::Image shot = hostrun::loadShot(dir + "\\shot-" + std::to_string(f) + ".png");
    ASSERT_EQ(shot.width, first.width);
    ASSERT_EQ(shot.height, first.height);
    EXPECT_EQ(hostrun::differingPixels(first, shot, 0, 0, first.width, first.height, 0), 0) << "frame " << f;
  }
}

}  // namespace
