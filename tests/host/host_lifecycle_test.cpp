// The start-up, context and file-open sequences through the assembled module: the real
// subsystems behind them, the recording OpenGL, and fakes only for the Windows-only steps and
// the plug-ins' entry points (assembled_lifecycle.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../table/test_helpers.h"
#include "assembled_lifecycle.h"
#include "host/host_frame.h"
#include "hud/hud_menu_nav.h"
#include "platform/platform_registry.h"
#include "render/render_models.h"
#include "table/table_reader.h"
#include "table/table_records.h"
#include "table/table_script.h"
#include "table/table_sequence.h"
#include "tracking/tracking_bt.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_cam_images.h"

namespace {
constexpr uint32_t kGlQuads = 0x0007;

namespace fs = std::filesystem;
using namespace host;
using lifecycletest::recorded;

// Contexts of one window are told apart by a count kept in their handles.
void* ZAX_APIENTRY countedContext(void* dc) {
  static uintptr_t made = 0;
  return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(dc) + ++made);
}

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    module_.reset();
    module_ = std::make_unique<lifecycletest::AssembledLifecycle>();
    platform::nativeRegistryClear();
    table::resetSequencer();
    // The settings store's save, seen where it writes its first data file.
    settings::dataFileEntries().saveWiimoteCams = [] {
      lifecycletest::note("save");
      return true;
    };
  }
  void TearDown() override { module_.reset(); }
  void* dc(int i) { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 * (i + 1))); }
  const fs::path& folder() const { return module_->folder(); }

  std::unique_ptr<lifecycletest::AssembledLifecycle> module_;
};

// The host's registry is read again at every pixel-format choice; without settings files the
// profile follows its camera.
TEST_F(Lifecycle, PixelFormatChoiceReadsTheRegistryAgain) {
#ifdef _WIN32
  GTEST_SKIP() << "reads the in-memory registry of the native build";
#endif
  const uint32_t w = 1920;
  platform::nativeRegistrySetValue(settings::kHostRegistryKey, "Width", &w, 4);
  settings::ImportHostSettings();
  ASSERT_EQ(settings::hostSettings().Width, 1920u);
  platform::nativeRegistryClear();
  const uint32_t z = 700;
  platform::nativeRegistrySetValue(settings::kHostRegistryKey, "ArcadeCameraZ", &z, 4);
  LoadSettingsForPixelFormat();
  EXPECT_EQ(settings::hostSettings().Width, 1024u);
  EXPECT_EQ(settings::liveProfile().camPos[2], 700);
}

TEST_F(Lifecycle, InitialisesAtTheFourthSwapAfterTheFirst3DScene) {
  const auto steps = {"initExtensionLoader", "initExtensionLoaderWgl", "startRenderingEngine",
                      "glGenTextures", "glGenBuffers", "plugin start", "tracker start",
                      "bringPlayerWindowToFront"};
  hud::currentList = nullptr;
  hud::menuVisible = true;
  void* rc = OnCreateContext(dc(0));
  OnMakeCurrent(dc(0), rc);
  EXPECT_EQ(OnSwapBuffers(dc(0)), 0);  // the first swap only prepares the menu: at home, hidden
  EXPECT_NE(hud::currentList, nullptr);
  EXPECT_FALSE(hud::menuVisible);
  EXPECT_TRUE(recorded(steps).empty());
  settings::liveProfile().cameraMode = 5;  // the player picks the tracker plug-in's mode meanwhile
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
  // The extension loader first: the camera images take its buffer-object entry points. The
  // plug-ins of the other kind start before the camera mode's tracker; the window comes to the
  // front last.
  EXPECT_EQ(recorded(steps), (std::vector<std::string>{"initExtensionLoader", "initExtensionLoaderWgl",
                                                      "startRenderingEngine", "glGenTextures", "glGenBuffers",
                                                      "plugin start", "tracker start",
                                                      "bringPlayerWindowToFront"}));
  const int swapsBefore = testgl::state().swaps;
  EXPECT_EQ(camera::frameNumber(), -1);
  EXPECT_EQ(OnSwapBuffers(dc(0)), 1);  // a frame: presented once, frame counter raised
  EXPECT_EQ(testgl::state().swaps, swapsBefore + 1);
  EXPECT_EQ(camera::frameNumber(), 0);

  // A matrix multiply also counts as a 3D scene; the player's context made again starts over. An
  // extension loader that fails leaves its WGL part out, and the camera images go without buffer
  // objects.
  OnDeleteContext(rc);
  lifecycletest::g_extensionsLoad = false;
  testgl::state().calls.clear();
  rc = OnCreateContext(dc(0));
  EXPECT_FALSE(startupFlags().systemInitialised);
  OnSwapBuffers(dc(0));
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  OnMultMatrixf(m);
  for (int i = 0; i < 4; ++i) OnSwapBuffers(dc(0));
  EXPECT_TRUE(startupFlags().systemInitialised);
  EXPECT_EQ(recorded({"initExtensionLoader", "initExtensionLoaderWgl", "glGenTextures", "glGenBuffers"}),
            (std::vector<std::string>{"initExtensionLoader", "glGenTextures"}));
}

// What an outside program's start reads and makes comes after the files it depends on: the
// menu's home is the one of the loaded menu kind and camera mode, the display transform is solved from the
// loaded board, the sequence file is the one of the table the settings now name.
TEST_F(Lifecycle, OutsideProgramStartsTheTrackingSystemFromItsFiles) {
#ifdef _WIN32
  GTEST_SKIP() << "reads the in-memory registry of the native build";
#endif
  // The full menu, and Static Cam.
  settings::globalBlock().basicMenu = 0;
  ASSERT_TRUE(settings::saveGlobalIfChanged());
  settings::flushPendingSaves();
  settings::globalBlock() = settings::defaultGlobalBlock();
  const double cam[3] = {0, 500, 650};
  settings::SettingsBlock block;
  block.clear();
  for (int i = 0; i < 3; ++i) {
    block.profile(i) = settings::newDefaultProfile(cam, true);
    block.profile(i).cameraMode = 2;  // Static Cam
  }
  uint8_t image[settings::kBlockBytes];
  block.toFileImage(image);
  std::ofstream(folder() / "default.cfg", std::ios::binary).write(reinterpret_cast<const char*>(image), sizeof image);
  tracking::CalibrationBoard board = tracking::defaultCalibrationBoard();
  board.threePointKind = tracking::kThreePointRaw;
  const double raw[3][3] = {{-100, 0, 600}, {100, 0, 610}, {0, 80, 620}};
  std::memcpy(board.rawPoints, raw, sizeof raw);
  std::ofstream(folder() / "CalibrationBoardData.cfg", std::ios::binary)
      .write(reinterpret_cast<const char*>(&board), sizeof board);
  const std::string key = "'!\t1\t2\t3\t1\t1\t1\t0\t0\t0\t500\n";
  const std::string seq = std::string(table::kAnimBeginMarker) + "\n" + table::kAnimSeqMarker + "\n";
  const std::string end = std::string(table::kAnimEndMarker) + "\n";
  fs::create_directories(folder() / "cfg");
  std::ofstream(folder() / "cfg" / "Mine.seq") << seq << key << end;
  std::ofstream(folder() / "cfg" / "Other.seq") << seq << key << key << end;
  std::ofstream(folder() / "Mine.fpt").put('\0');
  ASSERT_FALSE(BeforeFileOpen(narrowTableChannel(), (folder() / "Mine.fpt").string().c_str(), false, nullptr));
  settings::setTableName("Other");  // what the settings named before the files are loaded
  const uint32_t arcade = 1;
  platform::nativeRegistrySetValue(settings::kHostRegistryKey, "ArcadeMode", &arcade, 4);
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  tracking::setCameraToWorld(identity, false);
  hud::currentList = nullptr;

  ASSERT_NE(tracking::btGetTrackersList(), nullptr);
  EXPECT_EQ(hud::currentList, hud::rootLists[2]);
  EXPECT_TRUE(tracking::cameraToWorld().valid);
  EXPECT_EQ(table::animSequences()[0].keys.size(), 1u) << "cfg/Mine.seq";
  for (int n = 0; n < 4; ++n) EXPECT_TRUE(tracking::camImageAllocated(n)) << n;
  // The Wiimote connection and the IR sensitivity do nothing in this build: the Windows pair's
  // test runs them.
  tracking::btKill();
}

TEST_F(Lifecycle, ContextRolesAndDeletion) {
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

  // Play with the tracker plug-in of camera mode 5.
  startupFlags().systemInitialised = 1;
  settings::liveProfile().cameraMode = 5;
  tracking::ActivateModeTracker();
  OnMakeCurrent(dc(1), rcBox);
  OnDeleteContext(rcBox);  // the backbox window: play goes on
  EXPECT_TRUE(recorded({"tracker stop", "save"}).empty());
  OnMakeCurrent(dc(0), rcMain);
  OnDeleteContext(rcMain);
  // The tracker stops before the settings are saved, and the global settings are on disk when the
  // host goes on.
  EXPECT_EQ(recorded({"tracker stop", "save"}), (std::vector<std::string>{"tracker stop", "save"}));
  EXPECT_EQ(tracking::activePluginIndex(), -1);
  EXPECT_TRUE(fs::exists(folder() / "Reality.dat"));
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
  static void* windows[3];
  for (int w = 0; w < 3; ++w) windows[w] = dc(w);
  auto name = [](double d) -> std::string {
    for (int w = 0; w < 3; ++w)
      if (static_cast<uintptr_t>(d) == reinterpret_cast<uintptr_t>(windows[w])) return std::to_string(w);
    return "-";
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    lifecycletest::g_playerWindows = {windows[0]};
    platform::real().wglCreateContext = countedContext;
    hud::currentList = nullptr;
    std::vector<std::string> log;
    // The steps noted since the last look: the menu prepared, the other plug-in started, the
    // settings saved, the other plug-in stopped with the window current then.
    size_t seen = 0;
    auto takeNotes = [&] {
      const std::vector<testgl::Call>& calls = testgl::state().calls;
      for (; seen < calls.size(); ++seen) {
        const testgl::Call& call = calls[seen];
        if (call.name == "menu" || call.name == "save") log.push_back(call.name);
        if (call.name == "plugin start") log.push_back("start");
        if (call.name == "plugin stop") log.push_back("stop@" + name(call.args[0]));
      }
    };
    auto swap = [&](int w) {
      OnSwapBuffers(dc(w));
      if (hud::currentList == nullptr) return;
      lifecycletest::note("menu");
      hud::currentList = nullptr;
    };
    std::vector<void*> rc[3];
    auto newest = [&](int w) { return rc[w].empty() ? nullptr : rc[w].back(); };
    std::istringstream script(c.script);
    for (std::string op; script >> op;) {
      takeNotes();
      const int w = op.size() > 1 && op[1] != '-' ? std::stoi(op.substr(1)) : -1;
      switch (op[0]) {
        case 'C': log.push_back(op); rc[w].push_back(OnCreateContext(dc(w))); break;
        case 'D': log.push_back(op); OnDeleteContext(rc[w].front()); rc[w].erase(rc[w].begin()); break;
        case 'M': OnMakeCurrent(w < 0 ? nullptr : dc(w), w < 0 ? nullptr : newest(w)); break;
        case 'W': log.push_back("cur" + name(static_cast<double>(reinterpret_cast<uintptr_t>(testgl::state().lastMakeCurrentDc)))); break;
        case 'F': {
          const int before = camera::frameNumber();
          for (int i = 0; i < w; ++i) {
            if (newest(0)) OnMakeCurrent(dc(0), newest(0));
            OnClear(gl::kStencilBufferBit);
            if (newest(0)) swap(0);
            for (int k = 1; k < 3; ++k) {
              if (!newest(k)) continue;
              OnMakeCurrent(dc(k), newest(k));
              swap(k);
            }
          }
          takeNotes();
          log.push_back("f" + std::to_string(camera::frameNumber() - before));
          break;
        }
      }
    }
    takeNotes();
    std::string got;
    for (const std::string& e : log) got += (got.empty() ? "" : " ") + e;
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
  // The main window's depth buffer is cleared before the host's next drawing there.
  EXPECT_TRUE(testgl::callsNamed("glClear").empty());
  OnBegin(kGlQuads);
  auto clears = testgl::callsNamed("glClear");
  ASSERT_EQ(clears.size(), 1u);
  EXPECT_EQ(clears[0].args[0], gl::kDepthBufferBit);
  (void)rcMain;
}

// A table file opened through both hooks while the reader reads another one.
std::string g_nestedName;
void openNested(const char*, size_t) {
  BeforeFileOpen(narrowTableChannel(), g_nestedName.c_str(), false, nullptr);
  BeforeFileOpen(wideTableChannel(), g_nestedName.c_str(), false, nullptr);
}

TEST_F(Lifecycle, CommandAndTableFileNames) {
  static int hides = 0;
  hides = 0;
  // A command of a table that declares the version constant waits for the models.
  std::u16string rewritten;
  table::RewriteParsedScript(u"Const ZAX_VERSION = 1\r\n", rewritten);
  render::modelCommandQueue().clear();
  TableOpenChannel& ch = narrowTableChannel();
  EXPECT_TRUE(BeforeFileOpen(ch, "!ZAXREMOVE Wood", false, nullptr));
  EXPECT_FALSE(BeforeFileOpen(ch, "!ZAY", false, nullptr));
  EXPECT_EQ(render::modelCommandQueue().size(), 1u);
  table::resetVersionConstantDeclared();
  // Tables by their exact extension; the host's windows are hidden for the first with /play.
  auto path = [&](const char* file) {
    std::ofstream(folder() / file).put('\0');
    return (folder() / file).string();
  };
  EXPECT_FALSE(BeforeFileOpen(ch, path("a.fpt").c_str(), true, [] { ++hides; }));
  EXPECT_EQ(table::tablePath(), path("a.fpt"));
  EXPECT_FALSE(BeforeFileOpen(ch, path("B.FPT").c_str(), false, [] { ++hides; }));
  EXPECT_FALSE(BeforeFileOpen(ch, path("c.Fpt").c_str(), true, [] { ++hides; }));
  EXPECT_FALSE(BeforeFileOpen(ch, "fpt", true, nullptr));
  EXPECT_EQ(table::tablePath(), path("B.FPT"));
  EXPECT_EQ(hides, 1);
  EXPECT_EQ(std::string(ch.path), path("B.FPT"));
  EXPECT_EQ(ch.guard, 0);

  // The reader opens files itself: those opens go straight through, from the hook that began the
  // read and from the other one.
  {
    using namespace cfbtest;
    std::vector<uint8_t> r;
    record(r, table::kTagScript, scriptData("Option Explicit\r\n"));
    Builder b;
    b.stream(b.storage(0, "Future Pinball"), "Table Data", r);
    const std::vector<uint8_t> file = b.build();
    std::ofstream(folder() / "Nested.fpt", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  g_nestedName = (folder() / "Other.fpt").string();
  path("Other.fpt");
  table::setScriptConsumer(table::kScriptMaterialDefinitions, openNested);
  EXPECT_FALSE(BeforeFileOpen(ch, (folder() / "Nested.fpt").string().c_str(), false, nullptr));
  EXPECT_EQ(table::tablePath(), (folder() / "Nested.fpt").string()) << "no second read began inside it";
  EXPECT_STREQ(wideTableChannel().path, "");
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
