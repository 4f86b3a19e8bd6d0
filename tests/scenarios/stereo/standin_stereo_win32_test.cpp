// The stereo output in the stand-in simulator: a generated table beside a private copy of the
// module whose settings choose the Static Cam (the eyes are apart) and one 3D mode; the picture the
// window shows after the swap is checked against the same table shown in mono.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/standin_table_folder_win32.h"

namespace {

using hostrun::kHost;
using hostrun::kLauncher;
using wintest::quote;
using wintest::runWait;

constexpr int kFrames = 14;

// Runs the table with "3D mode" `mode` (0 mono) and returns the picture shown after frame `shot`'s
// swap; `hostOptions` are more options of the simulator. The folder keeps the picture as
// <name>\shot.png.
void stereoRun(const std::string& name, int mode, int shot, pngtest::Image* out, const std::string& hostOptions = "") {
  settings::GlobalBlock g = settings::defaultGlobalBlock();
  g.fileRead = 1;
  g.stereoMode = mode;
  g.stereoOnStart = 0;  // 3D on from the start
  const std::string tableName = "StereoTable";
  const std::string dir = standintest::prepareTableFolder(name, g, 2, tableName);  // Static Cam
  ASSERT_FALSE(dir.empty());
  const std::string dll = dir + "\\ZAX.dll", table = dir + "\\" + tableName + ".fpt";
  const std::string png = dir + "\\shot.png";
  const std::string cmd = quote(kLauncher) + " --dll " + quote(dll) + " " + quote(kHost) +
                          " --registry-scope stereo-" + name + " --reg-reset --reg ArcadeMode=1" +
                          " --no-backbox --frames " + std::to_string(kFrames) + " --shot-after-swap --shot " +
                          std::to_string(shot) + ":" + quote(png) + " --table " + quote(table) + " " + hostOptions;
  ASSERT_EQ(runWait(cmd), 0) << cmd;
  std::string error;
  ASSERT_TRUE(pngtest::readPng(png, out, &error)) << error;
  ASSERT_GT(out->width, 0);
}

// Pixels of a picture's rectangle [x0, x0 + w) below the information line at the top whose colour
// differs (sum of the channel differences above 60) from the pixel dx columns to the right.
int columnDifferences(const pngtest::Image& a, int x0, int w, int dx) {
  int n = 0;
  for (int y = 0; y < a.height - 40; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const std::uint8_t* p = a.atWindow(x, y);
      const std::uint8_t* r = a.atWindow(x + dx, y);
      n += std::abs(p[0] - r[0]) + std::abs(p[1] - r[1]) + std::abs(p[2] - r[2]) > 60;
    }
  return n;
}

// Red fringe pixels (red well above green and blue) and cyan ones (green and blue well above red).
void fringes(const pngtest::Image& a, int* red, int* cyan) {
  *red = *cyan = 0;
  for (std::size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
    const int r = a.rgb[i], g = a.rgb[i + 1], b = a.rgb[i + 2];
    *red += r > 120 && g < r - 60 && b < r - 60;
    *cyan += g > 120 && b > 120 && r < g - 60 && r < b - 60;
  }
}

// The checks of one mode's picture against the mono one (see the tests below).
void expectStereoPicture(int mode, const pngtest::Image& pic, const pngtest::Image& mono) {
  if (mode == 1) {
    const int half = pic.width / 2;
    const int splitDiff = columnDifferences(pic, 0, half, half);
    const int monoDiff = columnDifferences(mono, 0, half, half);
    EXPECT_GT(splitDiff, 0) << "the two eyes' halves are the same picture";
    EXPECT_LT(splitDiff * 2, monoDiff) << "the halves are not two pictures of the whole table";
  } else if (mode == 2) {
    const int interDiff = columnDifferences(pic, 0, pic.width - 1, 1);
    const int monoDiff = columnDifferences(mono, 0, mono.width - 1, 1);
    EXPECT_GT(interDiff, 2 * monoDiff) << "neighbouring columns differ no more than in mono";
  } else if (mode == 3) {
    int red, cyan, monoRed, monoCyan;
    fringes(pic, &red, &cyan);
    fringes(mono, &monoRed, &monoCyan);
    EXPECT_GT(cyan, monoCyan + 500) << "cyan fringes";
    EXPECT_GT(red, monoRed + 100) << "red fringes";
  }
}

class StereoInHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { stereoRun("stereo-mono", 0, kShot, &mono_); }
  static constexpr int kShot = 12;
  static pngtest::Image mono_;
};
pngtest::Image StereoInHost::mono_;

// Side by side: each half shows the whole table for one eye, so the halves nearly match where the
// mono picture's halves (two sides of one table) do not; still the eyes see it from apart.
TEST_F(StereoInHost, SplitScreenShowsOneEyeInEachHalf) {
  pngtest::Image split;
  stereoRun("stereo-split", 1, kShot, &split);
  if (HasFatalFailure()) return;
  expectStereoPicture(1, split, mono_);
}

// Columns alternate between the eyes: neighbouring columns differ far more often than in mono.
TEST_F(StereoInHost, InterlacedAlternatesTheEyesColumnByColumn) {
  pngtest::Image inter;
  stereoRun("stereo-interlaced", 2, kShot, &inter);
  if (HasFatalFailure()) return;
  expectStereoPicture(2, inter, mono_);
}

// One picture for both eyes through coloured glasses: red and cyan fringes at the edges, which the
// mono picture lacks.
TEST_F(StereoInHost, AnaglyphHasRedAndCyanFringes) {
  pngtest::Image ana;
  stereoRun("stereo-anaglyph", 3, kShot, &ana);
  if (HasFatalFailure()) return;
  expectStereoPicture(3, ana, mono_);
}

// A simulator may set its viewport to the whole window at the start of every frame: each eye is
// still confined to its part of the window, and the picture is the one of a viewport set once.
TEST_F(StereoInHost, EveryModeHoldsWithTheViewportSetEveryFrame) {
  const struct {
    int mode;
    const char* name;
  } modes[] = {{1, "split"}, {2, "interlaced"}, {3, "anaglyph"}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.name);
    pngtest::Image once, every;
    stereoRun("stereo-viewport-once", m.mode, kShot, &once);
    stereoRun("stereo-viewport-every", m.mode, kShot, &every, "--viewport-every-frame");
    if (HasFatalFailure()) return;
    expectStereoPicture(m.mode, every, mono_);
    ASSERT_EQ(every.width, once.width);
    EXPECT_LT(hostrun::differingPixels(every, once, 0, 0, every.width, every.height - 40, 60),
              every.width * every.height / 100);
  }
}

}  // namespace
