// The progress screen of the model loading as the player sees it, in the stand-in simulator with
// the module and the rendering engine library: the table's image "Post" carries a model archive,
// so the renderer's first frame loads it and presents the progress lines inside the host's swap. The host
// then shows the last of them ("Done.") until its next swap, where --shot-shown reads it through
// GDI. That picture is the table's own, grey and dimmed, with one line of white text in the middle
// of the window at the size the window's height gives.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "make_table_writer.h"
#include "model_writer.h"
#include "support/host_run_win32.h"

namespace {

using hostrun::kHost;
using hostrun::kLauncher;
using hostrun::kModuleDir;
using hostrun::kOut;
using wintest::quote;
using wintest::runWait;

constexpr int kFrames = 10;  // frames whose shown picture is read: the loading is among them

std::string png(int frame) { return kOut + "\\progress-" + std::to_string(frame) + ".png"; }

// What the window showed just before the swap of frames 1..kFrames.
std::vector<pngtest::Image> play() {
  CreateDirectoryA(kOut.c_str(), nullptr);
  maketable::TableSpec layout;
  layout.script = "Const ZAX_VERSION = 0\r\n";
  layout.images.push_back(maketable::modelImage("Image 1", "Post", makemodel::skinnedModelZip("Post")));
  const std::string table = kOut + "\\progress.fpt";
  EXPECT_EQ(maketable::writeTable(layout, table), "");
  DeleteFileA((kOut + "\\progress-loading.png").c_str());
  std::string shots;
  for (int f = 1; f <= kFrames; ++f) {
    DeleteFileA(png(f).c_str());
    shots += " --shot-shown " + std::to_string(f) + ":" + quote(png(f));
  }
  const std::string cmd = quote(kLauncher) + " --dll " + quote(kModuleDir + "\\ZAX.dll") + " " + quote(kHost) +
                          " --registry-scope progress --reg-reset --no-backbox --frames " + std::to_string(kFrames + 1) +
                          " --table " + quote(table) + shots;
  EXPECT_EQ(runWait(cmd), 0) << cmd;
  std::vector<pngtest::Image> shown;
  for (int f = 1; f <= kFrames; ++f) shown.push_back(hostrun::loadShot(png(f)));
  return shown;
}

int spread(const uint8_t* c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }
double luma(const uint8_t* c) { return 0.2125 * c[0] + 0.7154 * c[1] + 0.0721 * c[2]; }

// Share of the pixels whose channels differ by more than 4 (coloured ones).
double colouredShare(const pngtest::Image& img) {
  size_t n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) n += spread(img.atWindow(x, y)) > 4;
  return img.width ? double(n) / (double(img.width) * img.height) : 1.0;
}

// The bounding box of the white pixels: the text (the dimmed picture stays below 0.625 of white).
struct Box {
  int pixels = 0, x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool contains(int x, int y, int margin) const {
    return x >= x0 - margin && x <= x1 + margin && y >= y0 - margin && y <= y1 + margin;
  }
};
Box whiteBox(const pngtest::Image& img) {
  Box b;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* c = img.atWindow(x, y);
      if (std::min({c[0], c[1], c[2]}) < 230) continue;
      ++b.pixels;
      b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
      b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
    }
  return b;
}

TEST(ProgressInHost, TheLoadingFrameShowsTheTablesPictureGreyAndDimmedWithOneCentredLine) {
  const std::vector<pngtest::Image> shown = play();
  ASSERT_EQ(shown.size(), size_t(kFrames));
  // The table in its colours, then the loading frame's picture, the one grey picture; the frame
  // before it shows the table as the host drew it.
  int loading = -1;
  for (int i = 0; i < kFrames && loading < 0; ++i)
    if (shown[i].width > 0 && colouredShare(shown[i]) < 0.001) loading = i;
  ASSERT_GE(loading, 1) << "no grey picture among frames 2.." << kFrames;
  // Kept under one name for whoever looks at it (the demo's screenshots).
  CopyFileA(png(loading + 1).c_str(), (kOut + "\\progress-loading.png").c_str(), FALSE);
  const pngtest::Image& p = shown[loading];
  const pngtest::Image& before = shown[loading - 1];
  const int w = p.width, h = p.height;
  ASSERT_EQ(before.width, w);
  ASSERT_EQ(before.height, h);
  EXPECT_GT(colouredShare(before), 0.2);
  // Shown for that one frame: the next picture is the table's in colour again.
  ASSERT_LT(loading + 1, kFrames);
  EXPECT_GT(colouredShare(shown[loading + 1]), 0.2);

  // One line, as high as the window's height gives (96 pixels at 1366), in the middle.
  const double size = h * 96.0 / 1366.0;
  const Box text = whiteBox(p);
  ASSERT_GT(text.pixels, 100);
  const double textHeight = text.y1 - text.y0 + 1, textWidth = text.x1 - text.x0 + 1;
  EXPECT_GT(textHeight, 0.6 * size);
  EXPECT_LT(textHeight, 1.1 * size);
  // "Done.": five characters, wider than high, far narrower than the window.
  EXPECT_GT(textWidth, 2 * textHeight);
  EXPECT_LT(textWidth, 6 * textHeight);
  // Centred within a quarter of the text's size (the glyphs' own margins stay inside that).
  EXPECT_NEAR((text.x0 + text.x1) / 2.0, w / 2.0, size / 4);
  EXPECT_NEAR((text.y0 + text.y1) / 2.0, h / 2.0, size / 4);

  // Away from the text, the picture is the table's as the frame before showed it, grey (saturation
  // 0) and dimmed: brightness -0.25 and contrast 0.5 map a luminance Y to Y / 2 + 0.125. A
  // least-squares line through the pairs (luminance before, grey value now) finds that mapping, and
  // the two pictures correlate (not black, not flipped, not another picture).
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  double bright = 0, brightNormal = 0, brightShown = 0;
  int coloured = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (text.contains(x, y, int(size / 4))) continue;
      const uint8_t* c = p.atWindow(x, y);
      coloured += spread(c) > 4;
      const double a = luma(before.atWindow(x, y)), b = c[1];
      n += 1, sx += a, sy += b, sxx += a * a, syy += b * b, sxy += a * b;
      if (a > 128) bright += 1, brightNormal += a, brightShown += b;
    }
  EXPECT_EQ(coloured, 0);
  const double cov = sxy / n - sx / n * sy / n, vx = sxx / n - sx / n * sx / n, vy = syy / n - sy / n * sy / n;
  ASSERT_GT(vx, 100.0);  // the frame before has a picture to compare with
  const double slope = cov / vx, offset = sy / n - slope * sx / n;
  EXPECT_GT(cov / std::sqrt(vx * vy), 0.9);
  EXPECT_NEAR(slope, 0.5, 0.1);
  EXPECT_NEAR(offset, 0.125 * 255, 12);
  // The bright parts of the table are clearly darker than they were.
  ASSERT_GT(bright, 1000);
  EXPECT_LT(brightShown / bright, 0.75 * brightNormal / bright);
}

}  // namespace
