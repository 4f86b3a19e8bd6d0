#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../camera/recording_gl.h"
#include "camera/camera_frame.h"
#include "platform/platform_gl.h"
#include "host/host_frame.h"
#include "host/host_lifecycle.h"
#include "settings/settings_host.h"
#include "host/host_subsystems.h"
#include "platform/platform_registry.h"
#include "settings/settings_records.h"
#include "tracking/tracking_bt.h"
#include "tracking/tracking_manager.h"

namespace {

using namespace host;

std::vector<std::string> g_log;

// Contexts of one window are told apart by a count kept in their handles.
void* ZAX_APIENTRY countedContext(void* dc) {
  static uintptr_t made = 0;
  return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(dc) + ++made);
}
#define LOG_STEP(name) [] { g_log.push_back(name); }

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    testgl::install();
    resetLifecycle();
    camera::resetFrameCamera();
    subsystems() = Subsystems{};
    g_log.clear();
    platform::nativeRegistryClear();
  }
  void* dc(int i) { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 * (i + 1))); }
};

TEST_F(Lifecycle, RegistryDefaultsAndRotation) {
#ifdef _WIN32
  GTEST_SKIP() << "reads the in-memory registry of the native build";
#endif
  settings::ImportHostSettings();
  EXPECT_EQ(settings::hostSettings().effectiveWidth, 1024u);
  EXPECT_EQ(settings::hostSettings().effectiveHeight, 768u);
  double cam[3];
  settings::hostArcadeCamera(cam);
  EXPECT_EQ(cam[1], 500);
  EXPECT_EQ(cam[2], 650);

  const uint32_t one = 1, w = 1920, h = 1080, neg = 0xFFFFFFF6u;
  const uint16_t shortValue = 300;
  const uint64_t tooLong = 7;
  platform::nativeRegistrySetValue(settings::kHostRegistryKey, "RotateDegrees", &one, 4);
  platform::nativeRegistrySetValue(settings::kHostRegistryKey, "Width", &w, 4);
  platform::nativeRegistrySetValue(settings::kHostRegistryKey, "Height", &h, 4);
  platform::nativeRegistrySetValue(settings::kHostRegistryKey, "ArcadeCameraX", &neg, 4);
  platform::nativeRegistrySetValue(settings::kHostRegistryKey, "ArcadeCameraY", &shortValue, 2);
  platform::nativeRegistrySetValue(settings::kHostRegistryKey, "ArcadeCameraZ", &tooLong, 8);
  settings::ImportHostSettings();
  EXPECT_EQ(settings::hostSettings().effectiveWidth, 1080u);
  EXPECT_EQ(settings::hostSettings().effectiveHeight, 1920u);
  settings::hostArcadeCamera(cam);
  EXPECT_EQ(cam[0], -10);           // the host's negative position
  EXPECT_EQ(cam[1], 300);           // a shorter value fills the start of the buffer
  EXPECT_EQ(cam[2], 650);           // a longer one does not fit: default
  // Re-read at every pixel-format choice; without a settings store the profile follows the camera.
  platform::nativeRegistryClear();
  LoadSettingsForPixelFormat();
  EXPECT_EQ(settings::hostSettings().Width, 1024u);
  EXPECT_EQ(settings::liveProfile().camPos[2], 650);
}

TEST_F(Lifecycle, InitialisesAtTheFourthSwapAfterTheFirst3DScene) {
  Subsystems& s = subsystems();
  s.menuInit = LOG_STEP("menuInit");
  s.initExtensionLoader = [] { g_log.push_back("glew"); return true; };
  s.initExtensionLoaderWgl = LOG_STEP("wglew");
  s.createCameraImageTextures = LOG_STEP("cameraImages");
  s.createStereoTextures = LOG_STEP("stereo");
  s.startNonTrackerPlugins = LOG_STEP("plugins");
  s.activateModeTracker = LOG_STEP("tracker");
  s.bringPlayerWindowToFront = [](const platform::HostContextTable&) { g_log.push_back("front"); };

  void* rc = OnCreateContext(dc(0));
  OnMakeCurrent(dc(0), rc);
  EXPECT_EQ(OnSwapBuffers(dc(0)), 0);  // the first swap only prepares the menu
  EXPECT_EQ(g_log, std::vector<std::string>{"menuInit"});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(OnSwapBuffers(dc(0)), 1);  // 2D only: waiting
  OnClear(gl::kStencilBufferBit | gl::kDepthBufferBit);             // not a stencil-only clear
  for (int i = 0; i < 5; ++i) OnSwapBuffers(dc(0));
  EXPECT_FALSE(startupFlags().systemInitialised);

  OnClear(gl::kStencilBufferBit);  // the host draws its 3D scene
  for (int i = 0; i < 3; ++i) {
    OnSwapBuffers(dc(0));
    EXPECT_FALSE(startupFlags().systemInitialised) << i;
  }
  OnSwapBuffers(dc(0));
  EXPECT_TRUE(startupFlags().systemInitialised);
  EXPECT_EQ(g_log, (std::vector<std::string>{"menuInit", "glew", "wglew", "cameraImages", "stereo",
                                             "plugins", "tracker", "front"}));
  const int swapsBefore = testgl::state().swaps;
  EXPECT_EQ(camera::frameNumber(), -1);
  EXPECT_EQ(OnSwapBuffers(dc(0)), 1);  // a frame: presented once, frame counter raised
  EXPECT_EQ(testgl::state().swaps, swapsBefore + 1);
  EXPECT_EQ(camera::frameNumber(), 0);

  // A matrix multiply also counts as a 3D scene; the player's context made again starts over.
  OnDeleteContext(rc);
  rc = OnCreateContext(dc(0));
  EXPECT_FALSE(startupFlags().systemInitialised);
  OnSwapBuffers(dc(0));
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  OnMultMatrixf(m);
  for (int i = 0; i < 4; ++i) OnSwapBuffers(dc(0));
  EXPECT_TRUE(startupFlags().systemInitialised);
}

TEST_F(Lifecycle, OutsideProgramStartsTheTrackingSystemInOrder) {
  Subsystems& s = subsystems();
  s.startWiimoteConnection = LOG_STEP("wiimotes");
  s.loadSettingsFiles = LOG_STEP("files");
  s.loadAnimationFile = LOG_STEP("animation");
  s.menuInit = LOG_STEP("menu");
  s.solveDisplayTransform = LOG_STEP("threePoints");
  s.sendIrSensitivity = LOG_STEP("sensitivity");
  s.allocateCameraImageBuffers = LOG_STEP("images");
  tracking::trackingSystemEntries().startTrackingSystem = StartTrackingSystem;
  tracking::btGetTrackersList();
  EXPECT_EQ(g_log, (std::vector<std::string>{"wiimotes", "files", "animation", "menu",
                                             "threePoints", "sensitivity", "images"}));
  tracking::trackingSystemEntries() = tracking::TrackingSystemEntries{};
}

TEST_F(Lifecycle, ContextRolesAndDeletion) {
  Subsystems& s = subsystems();
  s.stopActiveTrackerPlugin = LOG_STEP("stopTracker");
  s.saveChangedSettings = LOG_STEP("save");
  void* rcMain = OnCreateContext(dc(0));
  void* rcBox = OnCreateContext(dc(1));
  OnSwapBuffers(dc(0));  // compacts
  EXPECT_EQ(platform::contextTable().active, 2);
  OnMakeCurrent(dc(1), rcBox);
  EXPECT_EQ(platform::contextRole(), platform::kRoleBackbox);
  OnMakeCurrent(dc(7), nullptr);
  EXPECT_EQ(platform::contextRole(), platform::kRoleUnrecorded);
  OnMakeCurrent(dc(0), rcMain);
  EXPECT_EQ(platform::contextRole(), platform::kRoleMain);

  startupFlags().systemInitialised = 1;
  OnMakeCurrent(dc(1), rcBox);
  OnDeleteContext(rcBox);  // the backbox window: play goes on
  EXPECT_TRUE(g_log.empty());
  OnMakeCurrent(dc(0), rcMain);
  OnDeleteContext(rcMain);
  EXPECT_EQ(g_log, (std::vector<std::string>{"stopTracker", "save"}));
  EXPECT_EQ(platform::contextTable().rc[0], nullptr);

  // An eleventh creation before the next swap is not recorded.
  resetLifecycle();
  for (int i = 0; i < 11; ++i) OnCreateContext(dc(i));
  EXPECT_EQ(platform::contextTable().pending, 10);
  OnSwapBuffers(dc(0));
  EXPECT_EQ(platform::roleOf(platform::contextTable(), dc(10)), platform::kRoleUnrecorded);
  EXPECT_EQ(platform::roleOf(platform::contextTable(), dc(9)), platform::kRoleUnrecorded);
  EXPECT_EQ(platform::roleOf(platform::contextTable(), dc(1)), platform::kRoleBackbox);
}

TEST_F(Lifecycle, ContextsCreatedAgainKeepTheOthersInTheirPlaces) {
  void* rcMain = OnCreateContext(dc(0));
  void* rcBox = OnCreateContext(dc(1));
  OnSwapBuffers(dc(0));
  struct Case {
    const char* what;
    int recreated;  // the window whose context is deleted and created again
  } cases[] = {{"main window", 0}, {"backbox window", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OnDeleteContext(c.recreated == 0 ? rcMain : rcBox);
    void* rc = OnCreateContext(dc(c.recreated));
    (c.recreated == 0 ? rcMain : rcBox) = rc;
    OnSwapBuffers(dc(0));
    EXPECT_EQ(platform::contextTable().active, 2);
    EXPECT_EQ(platform::roleOf(platform::contextTable(), dc(0)), platform::kRoleMain);
    EXPECT_EQ(platform::roleOf(platform::contextTable(), dc(1)), platform::kRoleBackbox);
  }
  // A third context beside two in use overwrites neither, and takes neither window's role.
  OnCreateContext(dc(2));
  OnSwapBuffers(dc(0));
  EXPECT_EQ(platform::contextTable().active, 3);
  EXPECT_EQ(platform::roleOf(platform::contextTable(), dc(0)), platform::kRoleMain);
  EXPECT_EQ(platform::roleOf(platform::contextTable(), dc(1)), platform::kRoleBackbox);
  EXPECT_EQ(platform::roleOf(platform::contextTable(), dc(2)), platform::kRoleUnrecorded);
}

// The host's contexts in any order and number. A script of host calls: "C<w>" creates a context
// for window w, "M<w>" makes w's newest current ("M-" none), "F<n>" draws n frames (the player
// window's 3D scene and swap, then a swap of every other window with a context), "D<w>" deletes
// w's oldest context, "W" notes the window current now. Window 0 has the player's title. The log has the creations and
// deletions, the steps that start and end play (with the window current while play ends), and per
// "F" the frames the module ran ("f<n>").
TEST_F(Lifecycle, ContextsInAnyOrderAndNumberPlayOneSessionEach) {
  struct Case {
    const char* what;
    const char* script;
    const char* log;
  } cases[] = {
      {"backbox after the lists", "C0 M0 F8 C1 F3 D1 D0",
       "C0 menu start f3 C1 f3 D1 D0 save stop@0"},
      // Every window's swap counts towards the warm-up; the initialisation itself waits for a swap
      // of the player's window.
      {"backbox first", "C1 C0 M0 F8 D1 D0", "C1 C0 menu start f5 D1 D0 save stop@0"},
      {"third context", "C0 C1 C2 M0 F8 D2 D1 D0", "C0 C1 C2 menu start f5 D2 D1 D0 save stop@0"},
      {"backbox deleted, player current", "C0 C1 M0 F8 M0 D1 F2 D0",
       "C0 C1 menu start f5 D1 f2 D0 save stop@0"},
      {"backbox deleted, none current", "C0 C1 M0 F8 M- D1 D0 W",
       "C0 C1 menu start f5 D1 D0 save stop@0 cur-"},
      {"player deleted, backbox current", "C0 C1 M0 F8 M1 D0 W F2 D1",
       "C0 C1 menu start f5 D0 save stop@0 cur1 f0 D1"},
      {"two play sessions", "C0 C1 M0 F8 D1 D0 C0 C1 M0 F8 D1 D0",
       "C0 C1 menu start f5 D1 D0 save stop@0 C0 C1 menu start f5 D1 D0 save stop@0"},
      {"player's context made again before the old one goes", "C0 C1 M0 F8 C0 D0 F8 D1 D0",
       "C0 C1 menu start f5 C0 D0 save stop@0 menu start f5 D1 D0 save stop@0"},
  };
  static std::vector<std::string>* log = &g_log;
  static void* windows[3];
  for (int w = 0; w < 3; ++w) windows[w] = dc(w);
  auto windowName = [](void* d) -> std::string {
    for (int w = 0; w < 3; ++w)
      if (d == windows[w]) return std::to_string(w);
    return "-";
  };
  static std::string (*name)(void*) = +windowName;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Subsystems& s = subsystems();
    s.isPlayerWindow = [](void* d) { return d == windows[0]; };
    s.menuInit = LOG_STEP("menu");
    s.startNonTrackerPlugins = LOG_STEP("start");
    s.saveChangedSettings = LOG_STEP("save");
    s.stopNonTrackerPlugins = [] { log->push_back("stop@" + name(testgl::state().lastMakeCurrentDc)); };
    platform::real().wglCreateContext = countedContext;
    std::vector<void*> rc[3];
    auto newest = [&](int w) { return rc[w].empty() ? nullptr : rc[w].back(); };
    std::istringstream script(c.script);
    for (std::string op; script >> op;) {
      const int w = op.size() > 1 && op[1] != '-' ? std::stoi(op.substr(1)) : -1;
      switch (op[0]) {
        case 'C': g_log.push_back(op); rc[w].push_back(OnCreateContext(dc(w))); break;
        case 'D': g_log.push_back(op); OnDeleteContext(rc[w].front()); rc[w].erase(rc[w].begin()); break;
        case 'M': OnMakeCurrent(w < 0 ? nullptr : dc(w), w < 0 ? nullptr : newest(w)); break;
        case 'W': g_log.push_back("cur" + name(testgl::state().lastMakeCurrentDc)); break;
        case 'F': {
          const int before = camera::frameNumber();
          for (int i = 0; i < w; ++i) {
            if (newest(0)) OnMakeCurrent(dc(0), newest(0));
            OnClear(gl::kStencilBufferBit);
            if (newest(0)) OnSwapBuffers(dc(0));
            for (int k = 1; k < 3; ++k) {
              if (!newest(k)) continue;
              OnMakeCurrent(dc(k), newest(k));
              OnSwapBuffers(dc(k));
            }
          }
          g_log.push_back("f" + std::to_string(camera::frameNumber() - before));
          break;
        }
      }
    }
    std::string got;
    for (const std::string& e : g_log) got += (got.empty() ? "" : " ") + e;
    EXPECT_EQ(got, c.log);
  }
}

TEST_F(Lifecycle, SecondaryWindowFramePassesThroughAndReturnsToTheMainContext) {
  void* rcMain = OnCreateContext(dc(0));
  OnCreateContext(dc(1));
  startupFlags().firstSwapDone = 1;
  startupFlags().systemInitialised = 1;
  OnSwapBuffers(dc(1));
  EXPECT_EQ(testgl::state().swaps, 1);
  EXPECT_EQ(testgl::state().lastMakeCurrentDc, dc(0));
  EXPECT_EQ(camera::frameNumber(), -1);  // not a main-window frame
  auto clears = testgl::callsNamed("glClear");
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].args[0], gl::kDepthBufferBit);
  (void)rcMain;
}

TEST_F(Lifecycle, CommandAndTableFileNames) {
  static std::vector<std::string> commands, tables;
  commands.clear();
  tables.clear();
  subsystems().executeCommand = [](const char* c) { commands.push_back(c); };
  static int hides = 0;
  hides = 0;
  // The reader opens the table itself: that nested open must go straight through.
  subsystems().readTableFile = [](const char* p) {
    tables.push_back(p);
    EXPECT_FALSE(BeforeFileOpen(narrowTableChannel(), p, false, nullptr));
  };
  TableOpenChannel& ch = narrowTableChannel();
  EXPECT_TRUE(BeforeFileOpen(ch, "!ZAXmodel.hide 3", false, nullptr));
  EXPECT_FALSE(BeforeFileOpen(ch, "!ZAY", false, nullptr));
  EXPECT_FALSE(BeforeFileOpen(ch, "C:\\t\\a.fpt", true, [] { ++hides; }));
  EXPECT_FALSE(BeforeFileOpen(ch, "C:\\t\\B.FPT", false, [] { ++hides; }));
  EXPECT_FALSE(BeforeFileOpen(ch, "C:\\t\\c.Fpt", true, [] { ++hides; }));
  EXPECT_FALSE(BeforeFileOpen(ch, "fpt", true, nullptr));
  EXPECT_EQ(commands, std::vector<std::string>{"model.hide 3"});
  EXPECT_EQ(tables, (std::vector<std::string>{"C:\\t\\a.fpt", "C:\\t\\B.FPT"}));
  EXPECT_EQ(hides, 1);
  EXPECT_STREQ(ch.path, "C:\\t\\B.FPT");
  EXPECT_EQ(ch.guard, 0);
  // A path longer than the buffer is cut to 260 characters.
  std::string longPath(300, 'x');
  longPath += ".fpt";
  BeforeFileOpen(ch, longPath.c_str(), false, nullptr);
  EXPECT_EQ(std::strlen(ch.path), 260u);
  // The path is UTF-8: a name in another alphabet keeps every character, and a long one is cut
  // after its 260th character, never inside one.
  const std::string omega = "C:\\t\\\xCE\xA9mega \xE2\x80\x93 T\xC3\xAFsch.fpt";
  BeforeFileOpen(ch, omega.c_str(), false, nullptr);
  EXPECT_EQ(std::string(ch.path), omega);
  std::string longOmegas;
  for (int i = 0; i < 299; ++i) longOmegas += "\xCE\xA9";
  longOmegas += ".fpt";
  BeforeFileOpen(ch, longOmegas.c_str(), false, nullptr);
  EXPECT_EQ(std::string(ch.path), longOmegas.substr(0, 2 * 260));
  std::string wideChars = "C:";
  for (int i = 0; i < 300; ++i) wideChars += "\xE2\x80\x93";  // three bytes each
  wideChars += ".fpt";
  BeforeFileOpen(ch, wideChars.c_str(), false, nullptr);
  EXPECT_EQ(std::string(ch.path), wideChars.substr(0, 2 + 3 * 258));
}

TEST_F(Lifecycle, PlaySwitchHidesOnlyTheFirstShow) {
  EXPECT_TRUE(playSwitchIn("\"C:\\FP\\Future Pinball.exe\" /open x.fpt /PLAY"));
  EXPECT_TRUE(playSwitchIn("fp.exe /PlAy"));
  EXPECT_FALSE(playSwitchIn("fp.exe /pla"));
  EXPECT_FALSE(playSwitchIn(nullptr));
  EXPECT_EQ(ShowCommand(1, true), 1);  // not SW_SHOW: nothing changes
  EXPECT_EQ(ShowCommand(5, true), 0);
  EXPECT_EQ(ShowCommand(5, true), 5);
  EXPECT_TRUE(isHostWindowClass("FuturePinball"));
  EXPECT_TRUE(isHostWindowClass("FUTURE"));
  EXPECT_FALSE(isHostWindowClass("futur"));
  EXPECT_FALSE(isHostWindowClass("Shell_TrayWnd"));
}

}  // namespace
