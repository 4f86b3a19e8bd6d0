// A menu session played with keys: the menu key opens the menu on the camera-mode page, Right
// chooses "Static Cam", Down walks to "Cam X" and Right moves it by one step, the menu key closes
// the menu. The picture then shows the table through the new camera (marker pixels where the
// off-axis projection from the new camera position puts them) and the table's settings file holds
// the new camera mode and position. Screenshots stay in the test's output folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/host_run_win32.h"
#include "standin_scene.h"

namespace {

using wintest::winPath;
using wintest::runWait;
using wintest::quote;

using hostrun::kHost;
using hostrun::kLauncher;
using hostrun::kModuleDir;
using hostrun::kOut;

constexpr int W = 1024, H = 768;
constexpr double kArcadeCam[3] = {0, 500, 650};  // the host's default arcade camera

pngtest::Image load(const std::string& path) { return hostrun::loadShot(path); }

// Off-axis view from eye e: the ray from the eye through the point meets the playfield plane;
// without table data the length 1000 fits the window height.
void offAxisPixel(const double e[3], double x, double y, double z, double& px, double& py) {
  const double k = e[1] / (e[1] - y);
  const double hx = e[0] + k * (x - e[0]), hz = e[2] + k * (z - e[2]);
  const double s = std::fmin(double(H) / 1000, double(W) / 1.0);
  px = W / 2.0 + s * hx;
  py = H / 2.0 - s * hz;
}

bool colourNear(const pngtest::Image& img, double px, double py, const standin::Marker& m) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const int x = int(std::lround(px)) + dx, y = int(std::lround(py)) + dy;
      if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
      const std::uint8_t* c = img.atWindow(x, y);
      if (std::abs(c[0] - m.r) < 8 && std::abs(c[1] - m.g) < 8 && std::abs(c[2] - m.b) < 8) return true;
    }
  return false;
}

// Pixels of a window rectangle that differ clearly between two pictures.
int changed(const pngtest::Image& a, const pngtest::Image& b, int x0, int y0, int x1, int y1) {
  return hostrun::differingPixels(a, b, x0, y0, x1, y1, 60);
}

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Presses key at each frame from first, every second frame, count times.
std::string presses(int first, int count, const char* key) {
  std::string out;
  for (int i = 0; i < count; ++i) out += " --key " + std::to_string(first + 2 * i) + ":" + key;
  return out;
}

TEST(MenuSession, KeysChooseStaticCamAndMoveItsCamera) {
  // The module runs from a folder of its own, so its settings, key and table files start from
  // the defaults and no other run sees them.
  const std::string dir = kOut + "\\module";
  CreateDirectoryA(kOut.c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  for (const char* f : {"Reality.dat", "default.cfg", "zax.cfg", "MenuSession.cfg", "cfg\\MenuSession.cfg"})
    DeleteFileA((dir + "\\" + f).c_str());
  const std::string dll = dir + "\\ZAX.dll";
  ASSERT_TRUE(hostrun::installModule(dll));
  // A table file the host opens; its name names the settings file. Its content is no table: the
  // module reads no dimensions from it and keeps its defaults.
  const std::string table = kOut + "\\MenuSession.fpt";
  { std::ofstream(table, std::ios::binary) << "not a table"; }

  const std::string shots[] = {"menu_open", "future_pinball_page", "static_cam_page", "after"};
  for (const std::string& s : shots) DeleteFileA((kOut + "\\" + s + ".png").c_str());
  auto shotAt = [&](int frame, const std::string& name) {
    return " --shot " + std::to_string(frame) + ":" + quote(kOut + "\\" + name + ".png");
  };
  // The menu starts as the basic menu: walk down to "Options", switch "Menu type" to Advanced and
  // go back, which brings the camera-mode page of the table's own profile ("Future Pinball").
  // There Right chooses "Static Cam", Down walks to "Cam X" and Right adds one step.
  const std::string cmd =
      quote(kLauncher) + " --dll " + quote(dll) + " " + quote(kHost) +
      " --registry-scope menu-session --reg-reset --reg ArcadeMode=1 --reg Width=1024 --reg Height=768" +
      " --no-backbox --frames 68 --shot-after-swap --table " + quote(table) +
      " --key 10:0xC0" + shotAt(11, "menu_open") + presses(12, 14, "DOWN") +
      " --key 40:RETURN --key 42:DOWN --key 44:RIGHT --key 46:UP --key 48:RETURN" +
      shotAt(50, "future_pinball_page") +
      " --key 52:RIGHT --key 54:DOWN --key 56:RIGHT" + shotAt(58, "static_cam_page") +
      " --key 60:0xC0" + shotAt(66, "after");
  ASSERT_EQ(runWait(cmd), 0) << cmd;

  const pngtest::Image open = load(kOut + "\\menu_open.png");
  const pngtest::Image fpPage = load(kOut + "\\future_pinball_page.png");
  const pngtest::Image page = load(kOut + "\\static_cam_page.png");
  const pngtest::Image after = load(kOut + "\\after.png");
  ASSERT_EQ(after.width, W);
  ASSERT_EQ(after.height, H);

  // The menu's translucent background darkens the table while the menu is open (a table area
  // clear of the menu's text and preview), and is gone after it closed.
  const int area = (600 - 330) * (450 - 100);
  EXPECT_GT(changed(open, after, 330, 100, 600, 450), area * 8 / 10);
  EXPECT_GT(changed(page, after, 330, 100, 600, 450), area * 8 / 10);

  // The markers sit where the off-axis view from the new camera puts them.
  const double eye[3] = {kArcadeCam[0] + 1.0, kArcadeCam[1], kArcadeCam[2]};
  for (const standin::Marker& m : standin::kMarkers) {
    double px, py;
    offAxisPixel(eye, m.x, standin::kMarkerHeight, m.z, px, py);
    EXPECT_TRUE(colourNear(after, px, py, m)) << m.name << " not at " << px << "," << py;
  }

  // The table's settings file: arcade profile, camera mode 2 ("Static Cam"), Cam X one step up.
  std::vector<std::uint8_t> file = readFile(dir + "\\cfg\\MenuSession.cfg");
  if (file.empty()) file = readFile(dir + "\\MenuSession.cfg");
  ASSERT_EQ(file.size(), 3072u);
  std::int32_t mode;
  double camX;
  std::memcpy(&mode, &file[0], 4);
  std::memcpy(&camX, &file[8], 8);
  EXPECT_EQ(mode, 2);
  EXPECT_DOUBLE_EQ(camX, kArcadeCam[0] + 1.0);

  // The key file was written beside the module with the default bindings.
  const std::vector<std::uint8_t> keys = readFile(dir + "\\zax.cfg");
  const std::string keyText(keys.begin(), keys.end());
  EXPECT_NE(keyText.find("Menu = 192\n"), std::string::npos) << keyText;
}

}  // namespace
