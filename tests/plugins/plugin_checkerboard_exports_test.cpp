// The checkerboard functions for plug-ins: the board shown, its points, and the three-point
// measurement taken against the board as it was last drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hud/hud_overlay.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"
#include "tracking/tracking_calibration_records.h"

// The plug-in header declares the tracking record too; the three exports are declared here.
extern "C" int ZAX_showCheckerboard(int mode);
extern "C" double* ZAX_get_checerboard_points();
extern "C" void ZAX_set_checkerboard_3points(const double points[9]);

namespace {

TEST(PluginCheckerboardExports, TheMeasurementIsTakenAgainstTheBoardAsLastDrawn) {
  const std::string dir = testsupport::makeTempDir("zax-checkerboard-");
  ASSERT_FALSE(dir.empty());
  settings::setModuleFolder(dir.c_str());
  tracking::calibrationBoard() = tracking::defaultCalibrationBoard();

  EXPECT_EQ(ZAX_showCheckerboard(2), 2);
  EXPECT_EQ(hud::checkerboard().mode, 2);
  EXPECT_EQ(ZAX_get_checerboard_points(), &hud::checkerboard().metres[0][0]);
  // Reference corners a, b (lower pair), c, d (upper pair) of the board drawn, in HUD units.
  const double refs[4][2] = {{100, 200}, {900, 200}, {100, 600}, {900, 600}};
  std::memcpy(hud::checkerboard().hud, refs, sizeof refs);

  ZAX_set_checkerboard_3points(nullptr);  // nothing measured: nothing happens
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir) / "set3points.dat"));

  const double points[9] = {0.1, 0.2, 0.4, 0.9, 0.2, 0.4, 0.1, 0.6, 1.2};
  ZAX_set_checkerboard_3points(points);
  // The third capture is C as measured; the file holds the points and the board's references.
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(tracking::calibrationBoard().rawPoints[2][i], points[6 + i]);
  std::ifstream in(std::filesystem::path(dir) / "set3points.dat", std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(bytes.size(), 136u);
  EXPECT_EQ(std::memcmp(bytes.data(), points, 72), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 72, refs, 64), 0);
  in.close();

  ZAX_showCheckerboard(0);
  std::memset(hud::checkerboard().hud, 0, sizeof hud::checkerboard().hud);
  tracking::calibrationBoard() = tracking::defaultCalibrationBoard();
  settings::setModuleFolder("");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
