// An outside program with the module and the OpenTrack UDP plug-in beside it, under Wine: it
// selects the plug-in through BT, sends OpenTrack datagrams on loopback and reads the head with
// BT::GetData, as a player's program would. With ZAX_TEST_CABINET=desktop in the environment the
// module's settings are a desktop monitor standing upright (TV angle 0) instead of the default
// level cabinet.
#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "opentrack_receiver.h"
#include "opentrack_settings.h"
#include "settings/settings_records.h"
#include "support/module_files_win32.h"
#include "support/temp_folder.h"
#include "zax_tracker.h"

namespace {

using wintest::exported;

constexpr int kId = 0x100;

struct Api {
  HMODULE zax = nullptr, plugin = nullptr;
  const char* (*list)() = nullptr;
  bool (*set)(int) = nullptr;
  ZAX_Info* (*data)() = nullptr;
  void (*kill)() = nullptr;
  double* (*staticCam)(double*) = nullptr;
  void (*realToFp)(const double*, double*) = nullptr;
  void (*fpToReal)(const double*, double*) = nullptr;
  void (*status)(opentrack::StatusRecord*) = nullptr;
};

// A port nobody holds now.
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

bool canBind(int port, SOCKET* keep = nullptr) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<u_short>(port));
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  const bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (ok && keep)
    *keep = s;
  else
    closesocket(s);
  return ok;
}

int threadCount() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 t{};
  t.dwSize = sizeof t;
  int n = 0;
  for (BOOL ok = Thread32First(snap, &t); ok; ok = Thread32Next(snap, &t))
    n += t.th32OwnerProcessID == GetCurrentProcessId();
  CloseHandle(snap);
  return n;
}

class OpenTrackOutside : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    dir_ = testsupport::makeTempDir("zax-opentrack-");
    ASSERT_FALSE(dir_.empty());
    CreateDirectoryA((dir_ + "\\plugins").c_str(), nullptr);
    ASSERT_TRUE(wintest::installFile(wintest::windowsPath(ZAX_MODULE_DLL), dir_ + "\\ZAX.dll"));
    ASSERT_TRUE(wintest::installFile(wintest::windowsPath(OPENTRACK_PLUGIN), dir_ + "\\plugins\\OpenTrackUDP.dll"));
    // The plug-in's settings file picks the port (and so shows that it is read).
    port_ = freePort();
    opentrack::Settings s;
    s.port = port_;
    s.eyeOffset[2] = 0;  // the tracked point is the eyes: the poses' angles play no part
    unsigned char bytes[opentrack::kSettingsFileSize];
    opentrack::writeSettingsFile(s, bytes);
    HANDLE f = CreateFileA((dir_ + "\\plugins\\OpenTrackUDP.cfg").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           0, nullptr);
    DWORD written = 0;
    WriteFile(f, bytes, sizeof bytes, &written, nullptr);
    CloseHandle(f);
    // The module's settings: a desktop monitor, or the default cabinet (no file).
    desktop_ = std::getenv("ZAX_TEST_CABINET") && std::strcmp(std::getenv("ZAX_TEST_CABINET"), "desktop") == 0;
    if (desktop_) {
      settings::GlobalBlock global = settings::defaultGlobalBlock();
      global.cabMode = 1;
      global.tvAngle = 0;
      std::ofstream out(dir_ + "\\Reality.dat", std::ios::binary);
      out.write(reinterpret_cast<const char*>(&global), sizeof global);
      ASSERT_TRUE(out.good());
    }

    api_.zax = LoadLibraryA((dir_ + "\\ZAX.dll").c_str());
    ASSERT_NE(api_.zax, nullptr);
    api_.list = exported<const char* (*)()>(api_.zax, "?GetTrackersList@BT@@SAPBDXZ");
    api_.set = exported<bool (*)(int)>(api_.zax, "?SetTracker@BT@@SA_NH@Z");
    api_.data = exported<ZAX_Info* (*)()>(api_.zax, "?GetData@BT@@SAPAUZAX_Info@@XZ");
    api_.kill = exported<void (*)()>(api_.zax, "?Kill@BT@@SAXXZ");
    api_.staticCam = exported<double* (*)(double*)>(api_.zax, "ZAX_GetStaticCam");
    api_.realToFp = exported<void (*)(const double*, double*)>(api_.zax, "ZAX_convert_RealToFp");
    api_.fpToReal = exported<void (*)(const double*, double*)>(api_.zax, "ZAX_convert_FpToReal");
    api_.plugin = GetModuleHandleA("OpenTrackUDP.dll");
    ASSERT_NE(api_.plugin, nullptr) << "the module loads the plug-in from its plugins folder";
    api_.status = exported<void (*)(opentrack::StatusRecord*)>(api_.plugin, "OpenTrackUDP_GetStatus");
    ASSERT_TRUE(api_.list && api_.set && api_.data && api_.kill && api_.staticCam && api_.realToFp &&
                api_.fpToReal && api_.status);
    sender_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  }
  static void TearDownTestSuite() {
    if (api_.kill) api_.kill();
    if (api_.zax) FreeLibrary(api_.zax);
    closesocket(sender_);
    WSACleanup();
  }

  static void sendBytes(const void* bytes, int size) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(port_));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(sender_, static_cast<const char*>(bytes), size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  static void sendPose(double x, double y, double z) {
    const double v[6] = {x, y, z, 5, -3, 1};  // this machine is little-endian, like OpenTrack's
    sendBytes(v, sizeof v);
  }
  // Holds a pose for `ms` at 100 datagrams a second, reading the head every 10 ms like a 100 Hz
  // program; returns the last head read.
  static ZAX_Info holdPose(double x, double y, double z, int ms = 600) {
    ZAX_Info last{};
    for (int t = 0; t < ms; t += 10) {
      sendPose(x, y, z);
      Sleep(10);
      last = *api_.data();
    }
    return last;
  }
  static ZAX_Info readFor(int ms) {
    ZAX_Info last{};
    for (int t = 0; t < ms; t += 10) {
      Sleep(10);
      last = *api_.data();
    }
    return last;
  }
  // Where the cabinet conversion puts a real position, in BT's units.
  static void expectedHead(const double real[3], const ZAX_Info& info, double out[3]) {
    double fp[3];
    api_.realToFp(real, fp);
    for (int i = 0; i < 3; ++i) out[i] = fp[i] * info.screenHeightMm / 1000;
  }
  static void staticHead(const ZAX_Info& info, double out[3]) {
    double cam[3];
    api_.staticCam(cam);
    for (int i = 0; i < 3; ++i) out[i] = cam[i] * info.screenHeightMm / 1000;
  }
  static opentrack::StatusRecord status() {
    opentrack::StatusRecord s{};
    api_.status(&s);
    return s;
  }

  static std::string dir_;
  static bool desktop_;
  static int port_;
  static Api api_;
  static SOCKET sender_;
};

std::string OpenTrackOutside::dir_;
bool OpenTrackOutside::desktop_ = false;
int OpenTrackOutside::port_ = 0;
Api OpenTrackOutside::api_;
SOCKET OpenTrackOutside::sender_ = INVALID_SOCKET;

void expectNear(const double a[3], const double b[3], double tol, const std::string& what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << what << ", axis " << i;
}

TEST_F(OpenTrackOutside, ListedSelectedMovedByEachAxisThenStaticCamWhenSilent) {
  const char* l = api_.list();
  const char entry[] = "OpenTrack UDP\0\0\x01\0\0";
  ASSERT_EQ(std::memcmp(l, entry, sizeof entry - 1), 0) << "the first tracker of the list is the plug-in";
  ASSERT_TRUE(api_.set(kId));
  EXPECT_EQ(status().state, static_cast<int>(opentrack::State::Waiting));
  EXPECT_EQ(status().port, port_);
  EXPECT_FALSE(canBind(port_)) << "the plug-in holds its port once selected";

  ZAX_Info info = *api_.data();
  double fallback[3];
  staticHead(info, fallback);
  expectNear(&info.headX, fallback, 1e-9, "before any datagram");

  // The centre defaults to the Static Cam's real-world position. A level glass: up is off the
  // glass (+y in the table), back is down the screen (+z). An upright monitor: up is up the screen
  // (-z), back is off the glass (+y).
  double cam[3], centre[3];
  api_.fpToReal(api_.staticCam(cam), centre);
  const double inch = 10 / 2.54;
  const int upAxis = desktop_ ? 2 : 1, upSign = desktop_ ? -1 : 1;
  const int backAxis = desktop_ ? 1 : 2;
  struct Move {
    double pose[3];   // OpenTrack cm
    double real[3];   // expected real-world (room) offset, inches
    int axis, sign;   // the table axis it must move the head along, and the direction
    const char* what;
  };
  const Move moves[] = {
      {{10, 0, 0}, {inch, 0, 0}, 0, 1, "+x: right"},
      {{-10, 0, 0}, {-inch, 0, 0}, 0, -1, "-x: left"},
      {{0, 10, 0}, {0, inch, 0}, upAxis, upSign, "+y: up"},
      {{0, -10, 0}, {0, -inch, 0}, upAxis, -upSign, "-y: down"},
      {{0, 0, 10}, {0, 0, inch}, backAxis, 1, "+z: back, away from the screen"},
      {{0, 0, -10}, {0, 0, -inch}, backAxis, -1, "-z: towards the screen"},
  };
  for (const Move& m : moves) {
    const ZAX_Info got = holdPose(m.pose[0], m.pose[1], m.pose[2]);
    double real[3], want[3];
    for (int i = 0; i < 3; ++i) real[i] = centre[i] + m.real[i];
    expectedHead(real, got, want);
    // The head settles where the cabinet conversion puts the moved position; 10 cm moves it by
    // far more than the tolerance, and to the side the move names.
    expectNear(&got.headX, want, 0.5, m.what);
    EXPECT_GT(m.sign * ((&got.headX)[m.axis] - fallback[m.axis]), 20) << m.what;
  }
  EXPECT_EQ(status().state, static_cast<int>(opentrack::State::Receiving));
  // 360 sent; a burst read late (a busy machine) keeps one per half millisecond.
  EXPECT_GT(status().accepted, 200u);

  // Silence: the Static Cam returns once the last datagram is 1000 ms old.
  const ZAX_Info after = readFor(1300);
  expectNear(&after.headX, fallback, 0.05, "1300 ms after the last datagram");
}

// A switch of source drops OpenTrack's head at once: the WiiMote Cam (no Wiimotes here) shows the
// Static Cam, not OpenTrack's last position for up to a second.
TEST_F(OpenTrackOutside, SwitchingToTheWiiMoteCamDropsOpenTracksHeadAtOnce) {
  ASSERT_TRUE(api_.set(kId));
  const ZAX_Info tracked = holdPose(0, 10, 10, 300);
  double fallback[3];
  staticHead(tracked, fallback);
  double moved = 0;
  for (int i = 0; i < 3; ++i) moved += std::fabs((&tracked.headX)[i] - fallback[i]);
  ASSERT_GT(moved, 20) << "OpenTrack moved the head";
  ASSERT_TRUE(api_.set(0x8001));
  const ZAX_Info after = readFor(150);
  expectNear(&after.headX, fallback, 0.05, "150 ms after the switch");
}

TEST_F(OpenTrackOutside, BadDatagramsAreDroppedAndNeverMoveTheHead) {
  ASSERT_TRUE(api_.set(kId));
  const ZAX_Info held = holdPose(0, 0, 10);
  const uint64_t badBefore = status().bad;
  const double nan = std::nan(""), inf = INFINITY;
  const double bad[][6] = {{nan, 0, 0, 0, 0, 0}, {0, inf, 0, 0, 0, 0}, {0, 0, 1001, 0, 0, 0},
                           {0, 0, 10, 0, 361, 0}, {-2000, 0, 0, 0, 0, 0}};
  const unsigned char longer[64] = {};
  for (int round = 0; round < 30; ++round) {
    for (const auto& b : bad) sendBytes(b, sizeof b);
    sendBytes(bad[0], 47);
    sendBytes(longer, sizeof longer);
    sendPose(0, 0, 10);  // the good pose goes on, as a real tracker's would
    Sleep(10);
    const ZAX_Info now = *api_.data();
    expectNear(&now.headX, &held.headX, 0.05, "with bad datagrams between good ones");
  }
  // The receiving thread counts the last ones when it next wakes (later on a busy machine).
  for (int i = 0; i < 100 && status().bad - badBefore < 30u * 7; ++i) Sleep(10);
  EXPECT_EQ(status().bad - badBefore, 30u * 7);
}

TEST_F(OpenTrackOutside, StoppingClosesThePortAndEndsTheThread) {
  ASSERT_TRUE(api_.set(0x8002));
  readFor(100);
  const int idle = threadCount();
  ASSERT_TRUE(api_.set(kId));
  holdPose(0, 0, 0, 100);
  EXPECT_EQ(threadCount(), idle + 1) << "one receiving thread while selected";
  ASSERT_TRUE(api_.set(0x8002));  // another tracker: the plug-in is stopped
  EXPECT_TRUE(canBind(port_)) << "the port is free as soon as the plug-in is stopped";
  EXPECT_EQ(threadCount(), idle) << "the thread ends at the stop, not at unload";
  EXPECT_EQ(status().state, static_cast<int>(opentrack::State::Stopped));

  // The start wrote the chosen centre back; the file is whole and nothing temporary is left.
  HANDLE f = CreateFileA((dir_ + "\\plugins\\OpenTrackUDP.cfg").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  unsigned char bytes[256];
  DWORD got = 0;
  ReadFile(f, bytes, sizeof bytes, &got, nullptr);
  CloseHandle(f);
  opentrack::Settings saved;
  ASSERT_TRUE(opentrack::readSettingsFile(bytes, got, saved));
  EXPECT_EQ(saved.centreSet, 1);
  EXPECT_EQ(opentrack::portOf(saved), port_);
  EXPECT_EQ(GetFileAttributesA((dir_ + "\\plugins\\OpenTrackUDP.cfg.tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(OpenTrackOutside, APortInUseLeavesTheStaticCamAndIsTakenOnceFree) {
  SOCKET holder = INVALID_SOCKET;
  ASSERT_TRUE(api_.set(0x8002));
  ASSERT_TRUE(canBind(port_, &holder));
  ASSERT_TRUE(api_.set(kId));
  EXPECT_EQ(status().state, static_cast<int>(opentrack::State::PortInUse));
  ZAX_Info info = *api_.data();
  double fallback[3];
  staticHead(info, fallback);
  expectNear(&info.headX, fallback, 0.05, "with the port in use");
  closesocket(holder);
  // It tries again once a second.
  for (int i = 0; i < 40 && status().state == static_cast<int>(opentrack::State::PortInUse); ++i) Sleep(50);
  EXPECT_EQ(status().state, static_cast<int>(opentrack::State::Waiting));
  const ZAX_Info moved = holdPose(10, 0, 0, 300);
  EXPECT_GT(std::fabs(moved.headX - fallback[0]), 5) << "datagrams are heard once the port is taken";
}

}  // namespace
