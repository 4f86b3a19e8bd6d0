// The stand-in simulator with the module and the OpenTrack UDP plug-in, in the plug-in's camera
// mode, while this test plays OpenTrack: a scripted pose sequence sent over UDP (15 cm left,
// 15 cm right, 15 cm up, then silence). The host is paced to 50 ms frames and shoots every tenth
// frame; each shot is matched by its marker pixels against the off-axis views from the eyes the
// poses give, and the shots must follow the script in order, ending at the Static Cam.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "camera/camera_geometry.h"
#include "make_table_writer.h"
#include "opentrack_settings.h"
#include "support/png_read.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "standin_scene.h"
#include "support/host_run_win32.h"

namespace {

using hostrun::kHost;
using hostrun::kLauncher;
using hostrun::kModuleDir;
using hostrun::kOut;
using wintest::quote;
using wintest::runWait;

constexpr int W = 1024, H = 768;
constexpr double kArcadeCam[3] = {0, 500, 650};
constexpr int32_t kGlass = 200;  // markers well below the glass: a moved eye shows as parallax
constexpr int kFrames = 300, kFrameMs = 50, kShotEvery = 10;

struct Phase {
  char name;
  double pose[3];  // OpenTrack cm
  int ms;          // how long it is sent
};
const Phase kScript[] = {{'A', {-15, 0, 0}, 5000}, {'B', {15, 0, 0}, 3000}, {'C', {0, 15, 0}, 3000}};

int freePort() {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  closesocket(s);
  return ntohs(a.sin_port);
}

// The eye (table units) for a pose: the Static Cam moved by the cabinet conversion of the pose's
// real-world move (the room: x right, y up, z back towards the player), as a new player's cabinet
// has it.
void eyeFor(const double pose[3], double eye[3]) {
  const settings::GlobalBlock g = settings::defaultGlobalBlock();
  camera::CabinetInputs in;
  in.tvSize = g.tvSize;
  in.frontGlass = g.frontGlassPos;
  in.rearGlass = g.rearGlassPos;
  in.frontHeight = g.frontCabHeight;
  in.rearHeight = g.rearCabHeight;
  in.tvAngle = g.tvAngle;
  in.cabMode = g.cabMode;
  in.units = g.units;
  in.effW = W;
  in.effH = H;
  in.L = 1000;
  camera::CabinetMatrices m;
  camera::cabinetMatricesFor(in, m);
  const double real[3] = {pose[0] / 2.54, pose[1] / 2.54, pose[2] / 2.54};
  for (int r = 0; r < 3; ++r) {
    eye[r] = kArcadeCam[r];
    for (int c = 0; c < 3; ++c) eye[r] += m.realToFp[c * 4 + r] * real[c];
  }
}

void offAxisPixel(const double e[3], double x, double y, double z, double& px, double& py) {
  const double k = e[1] / (e[1] - y);
  const double hx = e[0] + k * (x - e[0]), hz = e[2] + k * (z - e[2]);
  const double s = std::fmin(double(H) / 1000, double(W) / 500);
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

// The view a shot shows: the phase whose eye puts every marker on its pixels, 'S' for the Static
// Cam, '?' for none (a shot taken while the filters move the camera between two poses).
char classify(const pngtest::Image& img) {
  struct View {
    char name;
    double eye[3];
  };
  std::vector<View> views;
  const double zero[3] = {0, 0, 0};
  views.push_back({'S', {}});
  eyeFor(zero, views.back().eye);
  for (const Phase& p : kScript) {
    views.push_back({p.name, {}});
    eyeFor(p.pose, views.back().eye);
  }
  for (const View& v : views) {
    bool all = true;
    for (const standin::Marker& m : standin::kMarkers) {
      double px, py;
      offAxisPixel(v.eye, m.x, standin::kMarkerHeight - kGlass, m.z, px, py);
      if (px < 3 || py < 3 || px > W - 4 || py > H - 4) continue;
      all = all && colourNear(img, px, py, m);
    }
    if (all) return v.name;
  }
  return '?';
}

// The module, the plug-in (listening on `port`) and their settings in a folder of their own, the
// table's profiles in the plug-in's camera mode; returns the table's path.
std::string prepareFolder(const std::string& dir, int port) {
  CreateDirectoryA(kOut.c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  CreateDirectoryA((dir + "\\plugins").c_str(), nullptr);
  for (const char* f : {"Reality.dat", "default.cfg", "zax.cfg", "plugins\\OpenTrackUDP.cfg"})
    DeleteFileA((dir + "\\" + f).c_str());
  EXPECT_TRUE(hostrun::installModule(dir + "\\ZAX.dll"));
  EXPECT_TRUE(CopyFileA(wintest::winPath(OPENTRACK_PLUGIN).c_str(), (dir + "\\plugins\\OpenTrackUDP.dll").c_str(),
                        FALSE));
  opentrack::Settings ots;
  ots.port = port;
  ots.eyeOffset[2] = 0;  // the tracked point is the eyes
  unsigned char bytes[opentrack::kSettingsFileSize];
  opentrack::writeSettingsFile(ots, bytes);
  HANDLE f = CreateFileA((dir + "\\plugins\\OpenTrackUDP.cfg").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                         nullptr);
  DWORD written = 0;
  WriteFile(f, bytes, sizeof bytes, &written, nullptr);
  CloseHandle(f);

  // The table's profiles: the plug-in's camera mode.
  const std::string name = "OpenTrackTable";
  settings::setModuleFolder(dir.c_str());
  settings::setTableName(name.c_str());
  settings::SettingsBlock block;
  block.clear();
  for (int i = 0; i < 3; ++i) {
    block.profile(i) = settings::newDefaultProfile(kArcadeCam, true);
    block.profile(i).cameraMode = 5;
    block.profile(i).trackerId = 0x100;
  }
  EXPECT_TRUE(settings::saveSettingsBlock(block, nullptr));
  // The advanced menu, which opens on the camera mode's own page: the plug-in's.
  settings::GlobalBlock global = settings::defaultGlobalBlock();
  global.basicMenu = 0;
  {
    std::ofstream out(dir + "\\Reality.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&global), sizeof global);
    EXPECT_TRUE(out.good());
  }
  maketable::TableSpec layout;
  layout.width = 500;
  layout.length = 1000;
  layout.glassB = layout.glassA = kGlass;
  layout.script = "' generated table\r\nOption Explicit\r\nSub Table1_Init()\r\nEnd Sub\r\n";
  const std::string table = dir + "\\" + name + ".fpt";
  EXPECT_EQ(maketable::writeTable(layout, table), "");
  return table;
}

TEST(OpenTrackInHost, TheViewFollowsTheScriptedPosesThenReturnsToTheStaticCam) {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  const std::string dir = kOut + "\\opentrack_host";
  const int port = freePort();
  const std::string table = prepareFolder(dir, port);
  ASSERT_FALSE(HasFailure());

  std::string shots;
  std::vector<std::string> shotFiles;
  for (int frame = kShotEvery; frame < kFrames; frame += kShotEvery) {
    shotFiles.push_back(dir + "\\shot" + std::to_string(frame) + ".png");
    DeleteFileA(shotFiles.back().c_str());
    shots += " --shot " + std::to_string(frame) + ":" + quote(shotFiles.back());
  }
  // Last, the menu opens on the plug-in's page (a picture for the demo, not classified).
  const std::string page = kOut + "\\opentrack-page.png";
  DeleteFileA(page.c_str());
  shots += " --key " + std::to_string(kFrames - 8) + ":Q --shot " + std::to_string(kFrames - 2) + ":" + quote(page);
  const std::string cmd = quote(kLauncher) + " --dll " + quote(dir + "\\ZAX.dll") + " " + quote(kHost) +
                          " --registry-scope opentrack-host --reg-reset --reg ArcadeMode=1 --reg Width=1024"
                          " --reg Height=768 --no-backbox --frames " + std::to_string(kFrames) +
                          " --frame-ms " + std::to_string(kFrameMs) + " --shot-after-swap" + shots +
                          " --table " + quote(table);
  std::atomic<bool> done{false};
  int exitCode = -1;
  std::thread host([&] {
    exitCode = runWait(cmd);
    done = true;
  });

  // OpenTrack: each phase at about 100 datagrams a second, then silence until the host ends. The
  // phases are timed by the clock, not by counting sleeps: on a busy machine a 10 ms sleep takes
  // longer, and the phases stretched into the silence the test looks for at the end.
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<u_short>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ULONGLONG phaseEnd = GetTickCount64();
  for (const Phase& p : kScript) {
    phaseEnd += static_cast<ULONGLONG>(p.ms);
    while (GetTickCount64() < phaseEnd && !done) {
      const double v[6] = {p.pose[0], p.pose[1], p.pose[2], 0, 0, 0};
      sendto(s, reinterpret_cast<const char*>(v), sizeof v, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
      Sleep(10);
    }
  }
  closesocket(s);
  host.join();
  WSACleanup();
  ASSERT_EQ(exitCode, 0) << cmd;

  std::string seen;
  for (const std::string& file : shotFiles) {
    pngtest::Image img;
    std::string error;
    ASSERT_TRUE(pngtest::readPng(file, &img, &error)) << error;
    ASSERT_EQ(img.width, W);
    seen += classify(img);
    // The first shot of each view stays beside the test's output, for the demo.
    const char c = seen.back();
    if (c != '?' && seen.find(c) == seen.size() - 1)
      CopyFileA(file.c_str(), (kOut + "\\opentrack-view-" + c + ".png").c_str(), FALSE);
  }
  std::printf("views of the shots: %s\n", seen.c_str());
  // Before the first datagram the Static Cam shows; then the script in order; then the Static
  // Cam again once the datagrams stop.
  std::string order;
  for (char c : seen)
    if (c != '?' && (order.empty() || order.back() != c)) order += c;
  if (!order.empty() && order[0] == 'S') order.erase(0, 1);
  EXPECT_EQ(order, "ABCS") << "views of the shots, in order: " << seen;
}

// A port another program holds: one red message in the middle of the screen, and the Static Cam.
TEST(OpenTrackInHost, APortInUseShowsOneMessageAndTheStaticCam) {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  const std::string dir = kOut + "\\opentrack_port_in_use";
  const int port = freePort();
  const std::string table = prepareFolder(dir, port);
  ASSERT_FALSE(HasFailure());
  SOCKET holder = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u_short>(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const std::string shot = kOut + "\\opentrack-port-in-use.png";
  DeleteFileA(shot.c_str());
  const std::string cmd = quote(kLauncher) + " --dll " + quote(dir + "\\ZAX.dll") + " " + quote(kHost) +
                          " --registry-scope opentrack-port --reg-reset --reg ArcadeMode=1 --reg Width=1024"
                          " --reg Height=768 --no-backbox --frames 24 --shot-after-swap --shot 20:" + quote(shot) +
                          " --table " + quote(table);
  const int code = runWait(cmd);
  closesocket(holder);
  WSACleanup();
  ASSERT_EQ(code, 0) << cmd;
  pngtest::Image img;
  std::string error;
  ASSERT_TRUE(pngtest::readPng(shot, &img, &error)) << error;
  // The message is drawn centred on HUD point (540, 300); HUD space is 1080 units wide.
  const double k = double(W) / 1080;
  const int cy = int(300 * k);
  int red = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const std::uint8_t* c = img.atWindow(x, y);
      if (!(c[0] > 200 && c[1] < 60 && c[2] < 60)) continue;
      red += std::abs(y - cy) < 40 && x > W / 8 && x < W - W / 8;
    }
  EXPECT_GT(red, 300) << "no red message text around HUD (540, 300)";
  // Nothing reaches the camera: the markers stand where the Static Cam puts them (the red centre
  // marker aside, which the message may cover).
  EXPECT_EQ(classify(img), 'S');
}

}  // namespace
