// The stand-in simulator's font at the host's scale, seen through the module's menu on a 1024 x 768
// screen. On the page with the longest labels ("DEV options") and on a page whose selected row has
// the longest help line (a smoothing filter's "Speed modifier"): no label reaches the window's left
// edge (each stays inside its field, which starts 15 overlay units in), and in the pixel rows the
// help shares with the information lines beside it, the help ends left of where they begin.
// Screenshots stay in the test's output folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/host_run_win32.h"
#include "support/temp_folder.h"

namespace {

using wintest::quote;
using wintest::runWait;

using hostrun::kHost;
using hostrun::kLauncher;
using hostrun::kModuleDir;
using hostrun::kOut;

constexpr int W = 1024, H = 768;
constexpr double kHudHeight = 1080.0 * H / W;  // 810
int pixelX(double hudX) { return int(hudX * W / 1080.0); }
int pixelY(double hudY) { return int(hudY * H / kHudHeight); }

// Menu text over the menu's background: labels (0xDFDFDF), values (white) and the selected row's
// text (yellow) are the only pixels this bright in red and green; its background, the section
// titles and the highlight bar stay below.
bool isMenuText(const std::uint8_t* p) { return p[0] >= 190 && p[1] >= 190; }
// The help is grey (192, 192, 192), the information lines yellow (255, 255, 51); only the cores of
// their strokes are classified, antialiased edges over the picture count as neither.
bool isHelp(const std::uint8_t* p) {
  return p[0] >= 185 && p[1] >= 185 && p[2] >= 185 && std::abs(p[0] - p[1]) < 12 && p[2] + 12 >= p[0];
}
bool isInfo(const std::uint8_t* p) { return p[0] >= 235 && p[1] >= 235 && p[2] <= 140; }

struct Page {
  const char* name;
  std::vector<const char*> keys;  // from the "Config" page's first row
};

void PrintTo(const Page& p, std::ostream* os) { *os << p.name; }

class MenuText : public ::testing::TestWithParam<Page> {
 protected:
  // The module runs from a fresh folder of its own, so no settings file of an earlier run (the
  // menu type, the filter) changes where the keys lead.
  void SetUp() override {
    CreateDirectoryA(kOut.c_str(), nullptr);
    dir_ = testsupport::makeTempDir("zax-menu-text-");
    ASSERT_FALSE(dir_.empty());
    ASSERT_TRUE(hostrun::installModule(dir_ + "\\ZAX.dll"));
  }
  void TearDown() override { DeleteFileA((dir_ + "\\ZAX.dll").c_str()); }

  // Opens the menu ("Q"), makes it the advanced menu (Options > Menu type), enters "Config" and
  // presses the page's keys, two frames apart; the screenshot shows the window after the last one.
  pngtest::Image shotOf(const Page& page) {
    std::vector<const char*> keys = {"Q"};
    for (int i = 0; i < 12; ++i) keys.push_back("DOWN");
    keys.insert(keys.end(), {"RETURN", "DOWN", "RIGHT"});
    for (int i = 0; i < 5; ++i) keys.push_back("DOWN");
    keys.push_back("RETURN");
    keys.insert(keys.end(), page.keys.begin(), page.keys.end());
    std::string args;
    int frame = 8;
    for (const char* k : keys) {
      args += " --key " + std::to_string(frame) + ":" + k;
      frame += 2;
    }
    const std::string png = kOut + "\\menu-text-" + page.name + ".png";
    DeleteFileA(png.c_str());
    const std::string cmd = quote(kLauncher) + " --dll " + quote(dir_ + "\\ZAX.dll") + " " + quote(kHost) +
                            " /play --editor-window --expect-module ZAX.dll --registry-scope menu-text-" + page.name +
                            " --reg-reset --reg ArcadeMode=1 --no-backbox --frames " + std::to_string(frame + 2) +
                            " --shot-after-swap" + args + " --shot " + std::to_string(frame) + ":" + quote(png);
    EXPECT_EQ(runWait(cmd), 0) << cmd;
    return hostrun::loadShot(png);
  }

  std::string dir_;
};

TEST_P(MenuText, LabelsStayInTheirFieldsAndTheHelpEndsBeforeTheInformationLines) {
  const pngtest::Image img = shotOf(GetParam());
  ASSERT_EQ(img.width, W);
  ASSERT_EQ(img.height, H);

  // Labels: right-aligned at 180 in fields that start at 15. Rows lie above y 90 and below 640.
  const int fieldStart = pixelX(15);
  int leftmost = W, textPixels = 0;
  for (int y = pixelY(90); y < pixelY(640); ++y)
    for (int x = 0; x < pixelX(540); ++x)
      if (isMenuText(img.atWindow(x, y))) {
        ++textPixels;
        if (x < leftmost) leftmost = x;
      }
  ASSERT_GT(textPixels, 2000) << "no menu drawn";
  EXPECT_GE(leftmost, fieldStart) << "a label runs out of its field to column " << leftmost
                                  << " (the field starts at column " << fieldStart << ")";
  EXPECT_LT(leftmost, pixelX(100)) << "the page's long labels are missing";

  // Help (left-aligned at 12) and information lines (right-aligned at 1050), between y 15 and 90.
  int helpPixels = 0, infoPixels = 0, sharedRows = 0, worstRow = -1, worstOverlap = 0;
  for (int y = pixelY(15); y < pixelY(90); ++y) {
    int helpRight = -1, infoLeft = W;
    for (int x = 0; x < W; ++x) {
      const std::uint8_t* p = img.atWindow(x, y);
      if (isHelp(p)) {
        ++helpPixels;
        helpRight = x;
      } else if (isInfo(p)) {
        ++infoPixels;
        if (x < infoLeft) infoLeft = x;
      }
    }
    if (helpRight < 0 || infoLeft == W) continue;
    ++sharedRows;
    if (helpRight - infoLeft >= worstOverlap) {
      worstOverlap = helpRight - infoLeft + 1;
      worstRow = y;
    }
  }
  ASSERT_GT(helpPixels, 100) << "no help drawn";
  ASSERT_GT(infoPixels, 100) << "no information lines drawn";
  EXPECT_GT(sharedRows, 0);
  EXPECT_EQ(worstOverlap, 0) << "in window row " << worstRow << " (from the bottom) the help reaches "
                             << worstOverlap << " pixels into the information lines";
}

std::vector<const char*> repeat(int n, const char* key) { return std::vector<const char*>(n, key); }

std::vector<const char*> join(std::initializer_list<std::vector<const char*>> parts) {
  std::vector<const char*> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, MenuText,
    ::testing::Values(
        // "DEV options", down to "!specularColorGreen =", the longest label shown.
        Page{"dev_options", join({repeat(10, "DOWN"), {"RETURN"}, repeat(7, "DOWN")})},
        // "Player Tracking", "Filtering" to Manual, its "Mode" to "Accel mk3" (all the way left,
        // then two right) and down to the filter's "Speed modifier", whose help starts with the
        // longest line of the menu's help texts.
        Page{"speed_modifier_help", join({repeat(5, "DOWN"), {"RETURN"}, repeat(3, "DOWN"), {"RIGHT"},
                                          repeat(2, "DOWN"), repeat(5, "LEFT"), repeat(2, "RIGHT"), {"DOWN"}})}),
    [](const ::testing::TestParamInfo<Page>& i) { return std::string(i.param.name); });

}  // namespace
