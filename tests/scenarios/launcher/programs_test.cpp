// End-to-end runs of the stand-in host, the launcher and the module under Wine: pictures, traces,
// module loading and unloading, and the failure paths of both programs.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/png_read.h"
#include "support/child_process_win32.h"
#include "support/module_files_win32.h"
#include "support/player_launch_win32.h"
#include "standin_scene.h"
#include "standin_trace.h"

namespace {

using wintest::winPath;
using wintest::quote;

// Each path comes from a build-time macro passed through winPath, once, when the namespace-scope
// objects are built; every later command line and file name in this file starts from them.
const std::string kHost = winPath(STANDIN_HOST_EXE);
const std::string kLauncher = winPath(LAUNCHER_EXE);
const std::string kModule = winPath(ZAX_MODULE_DLL);
const std::string kOut = winPath(TEST_OUT_DIR);

// code stays -1 when the pipe or the process cannot be created, so a run that never started can
// never pass as exit code 0.
struct ProcessResult {
  int code = -1;
  std::string output;  // stdout and stderr together
};

// Starts a command line, collects its output and waits for it (killed after two minutes).
ProcessResult run(const std::string& commandLine) {
  ProcessResult r;
  // The pipe's handles are inheritable so the child can take the write end as its stdout and
  // stderr; the read end is then made non-inheritable so the child gets no copy of it.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return r;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  PROCESS_INFORMATION pi{};
  // CreateProcessA takes a writable command-line buffer, so the string is copied into a vector
  // with its terminating null rather than passed from c_str().
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  // The parent's own write end is closed at once, started or not; while any copy of it stays open
  // ReadFile never reports the end of the pipe and the read loop below would not finish.
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    r.output = "CreateProcess failed for: " + commandLine;
    return r;
  }
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got > 0) r.output.append(buf, got);
  CloseHandle(readEnd);
  // After 120000 ms the child is terminated with code 99 and a note is added to the output, so a
  // hung run fails with a readable message instead of hanging the test.
  if (WaitForSingleObject(pi.hProcess, 120000) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 99);
    r.output += "\n[killed after 120 s]";
  }
  r.code = wintest::exitCodeAndClose(pi);
  return r;
}

// Creates only kOut itself, not deeper folders, and deletes any old file of that name so a result
// left by an earlier run cannot satisfy the test.
std::string outFile(const std::string& name) {
  CreateDirectoryA(kOut.c_str(), nullptr);
  std::string p = kOut + "\\" + name;
  DeleteFileA(p.c_str());
  return p;
}

// The tolerance is relative with a floor: want 500 allows 0.05, while want 0.2 allows 1e-4, since
// the factor never drops below 1.
void expectMatrixNear(const std::array<float, 16>& got, const standin::Mat4& want, const char* what) {
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(got[i], want[i], 1e-4 * std::fmax(1.0, std::fabs(want[i]))) << what << " element " << i;
}

// Every marker's centre, projected with the matrices the host had at the playfield, shows the
// marker's colour; the bottom-left corner shows the background.
void expectMarkers(const pngtest::Image& img, const standin::TraceFrame& f) {
  standin::Mat4 p, m;
  std::copy(f.projection.begin(), f.projection.end(), p.begin());
  std::copy(f.modelview.begin(), f.modelview.end(), m.begin());
  for (const standin::Marker& mk : standin::kMarkers) {
    double px, py;
    ASSERT_TRUE(standin::projectToPixel(p, m, img.width, img.height, mk.x, standin::kMarkerHeight, mk.z, &px, &py))
        << mk.name;
    // floor picks the pixel holding the projected point, e.g. 412.7 gives column 412; a point off
    // the window fails before any pixel is read.
    int x = int(std::floor(px)), y = int(std::floor(py));
    ASSERT_TRUE(x >= 0 && y >= 0 && x < img.width && y < img.height) << mk.name << " off screen at " << px << "," << py;
    const std::uint8_t* c = img.atWindow(x, y);
    EXPECT_NEAR(c[0], mk.r, 3) << mk.name << " at " << x << "," << y;
    EXPECT_NEAR(c[1], mk.g, 3) << mk.name << " at " << x << "," << y;
    EXPECT_NEAR(c[2], mk.b, 3) << mk.name << " at " << x << "," << y;
  }
  // atWindow counts y upwards, so (2, 2) is near the bottom-left corner, where only the clear
  // colour is expected.
  const std::uint8_t* bg = img.atWindow(2, 2);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(bg[k], standin::kClearColour[k], 1) << "background channel " << k;
}

// Each registry pair becomes a --reg option and also sets the matching field of the expected
// HostSettings; extraArgs goes onto the command line as it stands.
struct Scene {
  const char* name;
  std::vector<std::pair<const char*, std::uint32_t>> registry;
  std::string extraArgs;
};

// gtest prints a parameter with this, so failures name the scene rather than dumping the struct's
// bytes.
void PrintTo(const Scene& s, std::ostream* os) { *os << s.name; }

class HostScene : public ::testing::TestWithParam<Scene> {};

TEST_P(HostScene, DrawsTheTableAsTheRegistrySays) {
  const Scene& s = GetParam();
  std::string png = outFile(std::string(s.name) + ".png"), trace = outFile(std::string(s.name) + ".trace");
  // A registry scope per scene, reset before the run, keeps values written by one scene out of
  // another.
  std::string cmd = quote(kHost) + " --registry-scope programs-" + s.name + " --reg-reset --frames 4 --shot 2:" + quote(png) +
                    " --trace " + quote(trace) + " " + s.extraArgs;
  // Fields not named in the scene keep HostSettings' defaults, and those defaults are what the
  // trace and the picture size are checked against; a name not listed below only reaches the
  // command line.
  standin::HostSettings want;
  for (const auto& [name, value] : s.registry) {
    cmd += " --reg " + std::string(name) + "=" + std::to_string(value);
    std::string n = name;
    if (n == "ArcadeMode") want.arcadeMode = value;
    if (n == "RotateDegrees") want.rotateDegrees = value;
    if (n == "Width") want.width = value;
    if (n == "Height") want.height = value;
    if (n == "ArcadeCameraX") want.arcadeCameraX = value;
    if (n == "ArcadeCameraY") want.arcadeCameraY = value;
    if (n == "ArcadeCameraZ") want.arcadeCameraZ = value;
  }
  ProcessResult r = run(cmd);
  ASSERT_EQ(r.code, 0) << r.output;

  standin::Trace t;
  std::string err;
  ASSERT_TRUE(standin::readTrace(trace, &t, &err)) << err;
  ASSERT_TRUE(t.ended);
  EXPECT_EQ(t.endFrames, 4);
  ASSERT_EQ(t.frames.size(), 4u);
  // The host is started directly, without the launcher, so its module record must read 0, against
  // 1 in the launcher test below.
  EXPECT_TRUE(t.has("module", "ZAX.dll 0"));
  EXPECT_TRUE(t.has("registry", "Width " + std::to_string(want.width)));
  EXPECT_TRUE(t.has("registry", "ArcadeMode " + std::to_string(want.arcadeMode)));
  EXPECT_TRUE(t.has("registry", "RotateDegrees " + std::to_string(want.rotateDegrees)));
  EXPECT_EQ(t.first("mode"), want.arcadeMode ? "arcade" : "perspective");

  // Frame 2 is the frame the --shot 2 option photographs, so its matrices are the ones that
  // produced the picture.
  const standin::TraceFrame& f = t.frames[2];
  EXPECT_EQ(f.frame, 2);
  EXPECT_EQ(f.visible, 1);
  if (want.arcadeMode) {
    expectMatrixNear(f.projection, standin::hostArcadeProjection(want), "projection");
    expectMatrixNear(f.modelview, standin::hostArcadeModelview(want), "modelview");
  } else {
    expectMatrixNear(f.projection, standin::hostPerspectiveProjection(want), "projection");
    expectMatrixNear(f.modelview, standin::hostPerspectiveModelview(standin::kPerspectiveCamera), "modelview");
  }

  pngtest::Image img;
  ASSERT_TRUE(pngtest::readPng(png, &img, &err)) << err;
  EXPECT_EQ(img.width, int(want.width));
  EXPECT_EQ(img.height, int(want.height));
  expectMarkers(img, f);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, HostScene,
    ::testing::Values(Scene{"perspective", {}, ""}, Scene{"arcade", {{"ArcadeMode", 1}}, ""},
                      Scene{"arcade-turned",
                            {{"ArcadeMode", 1}, {"RotateDegrees", 1}, {"Width", 800}, {"Height", 600}},
                            "/PLAY --balls 3 --no-backbox"},
                      Scene{"arcade-camera", {{"ArcadeMode", 1}, {"ArcadeCameraX", 150}, {"ArcadeCameraY", 700},
                                              {"ArcadeCameraZ", 400}}, "--shot-after-swap"}),
    [](const ::testing::TestParamInfo<Scene>& i) {
      // gtest test names may not contain '-', so "arcade-turned" becomes "arcade_turned".
      std::string n = i.param.name;
      for (char& c : n)
        if (c == '-') c = '_';
      return n;
    });

TEST(Host, ReadsTheTableFileAndSendsKeys) {
  // The space in the table's name checks that quoting carries the path through whole; the
  // 100000-byte file lets the trace's size be compared exactly.
  std::string table = outFile("Some Table.fpt"), trace = outFile("table.trace");
  {
    std::ofstream t(table, std::ios::binary);
    std::string block(100000, 'x');
    t << block;
  }
  ProcessResult r = run(quote(kHost) + " --frames 3 --no-backbox --table " + quote(table) + " --key 1:F24 --trace " + quote(trace));
  ASSERT_EQ(r.code, 0) << r.output;
  standin::Trace t;
  std::string err;
  ASSERT_TRUE(standin::readTrace(trace, &t, &err)) << err;
  EXPECT_EQ(t.first("table"), "100000 " + table);
  // A key sent down reads as held (high bit) until it is sent up. F24: no binding of the module
  // uses it, so a module polling keys in a parallel run is not disturbed.
  std::string down = t.first("key");
  // The record starts with the frame, the key code 135 (the virtual-key code of F24) and the
  // direction, which fill exactly 10 characters, so the hexadecimal key state begins after the
  // following space at index 11.
  ASSERT_EQ(down.substr(0, 10), "1 135 down") << down;
  EXPECT_TRUE(std::stoul(down.substr(11), nullptr, 16) & 0x8000u) << down;
  // Exactly one down and one up record are expected; the up record is taken as the one after the
  // first key record.
  ASSERT_TRUE(t.records.count("key") == 2);
  std::string up = std::next(t.records.find("key"))->second;
  // "2 135 up" is 8 characters, so its state starts at index 9 and must have the high bit clear.
  ASSERT_EQ(up.substr(0, 8), "2 135 up") << up;
  EXPECT_FALSE(std::stoul(up.substr(9), nullptr, 16) & 0x8000u) << up;
}

TEST(Launcher, LoadsTheModuleBeforeTheHostRunsAndTheModuleUnloadsCleanly) {
  CreateDirectoryA((kOut).c_str(), nullptr);
  // The subfolder is created here because outFile creates only kOut; a trace path with a space
  // tests the launcher's quoting of the host's arguments.
  CreateDirectoryA((kOut + "\\with space").c_str(), nullptr);
  std::string trace = outFile("with space\\launched.trace"), png = outFile("launched.png");
  ProcessResult r = run(quote(kLauncher) + " " + quote(kHost) + " --frames 3 --expect-module ZAX.dll --unload-module ZAX.dll" +
              " --shot 1:" + quote(png) + " --trace " + quote(trace));
  ASSERT_EQ(r.code, 0) << r.output;
  standin::Trace t;
  std::string err;
  ASSERT_TRUE(standin::readTrace(trace, &t, &err)) << err;
  EXPECT_TRUE(t.has("module", "ZAX.dll 1"));
  EXPECT_TRUE(t.has("unload", "ZAX.dll ok"));
  EXPECT_TRUE(t.ended);
  EXPECT_EQ(t.endFrames, 4);  // three frames with the module, one after it was unloaded
  ASSERT_EQ(t.frames.size(), 4u);
  pngtest::Image img;
  ASSERT_TRUE(pngtest::readPng(png, &img, &err)) << err;
  // Frame 1 is the shot frame, so the markers must sit where that frame's matrices put them even
  // with the module loaded.
  expectMarkers(img, t.frames[1]);
}

// code is the exact exit code expected and message a piece of text that must occur somewhere in
// the combined stdout and stderr.
struct Failure {
  const char* name;
  std::string commandLine;
  int code;
  const char* message;
};

// The whole command line is printed, so a failing case shows exactly what was run.
void PrintTo(const Failure& f, std::ostream* os) { *os << f.commandLine; }

class Failures : public ::testing::TestWithParam<Failure> {};

TEST_P(Failures, ExitNonZeroWithAMessage) {
  const Failure& f = GetParam();
  ProcessResult r = run(f.commandLine);
  EXPECT_EQ(r.code, f.code) << r.output;
  EXPECT_NE(r.output.find(f.message), std::string::npos) << r.output;
}

// The file has a .dll name but holds plain text, which lets the launcher reach its load step and
// fail there with code 124.
std::string notADll() {
  std::string p = outFile("not-a-module.dll");
  std::ofstream(p, std::ios::binary) << "this is not a PE image";
  return p;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, Failures,
    ::testing::Values(
        Failure{"launcher_dll_without_path", quote(kLauncher) + " --dll", 120, "--dll needs a path"},
        Failure{"launcher_missing_host", quote(kLauncher) + " " + quote(kOut + "\\NoSuchHost.exe"), 121,
                "host executable not found"},
        Failure{"launcher_missing_module", quote(kLauncher) + " --dll " + quote(kOut + "\\NoSuch.dll") + " " + quote(kHost), 122,
                "module not found"},
        Failure{"launcher_module_does_not_load", quote(kLauncher) + " --dll " + quote(notADll()) + " " + quote(kHost), 124,
                "cannot load the module into the host"},
        // The host's own exit code and message come back through the launcher.
        Failure{"launcher_returns_host_failure",
                quote(kLauncher) + " " + quote(kHost) + " --frames 1 --no-backbox --expect-no-module ZAX.dll", 1,
                "module ZAX.dll is loaded in the host process"},
        Failure{"host_without_module", quote(kHost) + " --frames 1 --expect-module ZAX.dll", 1,
                "module ZAX.dll is not loaded"},
        Failure{"host_bad_option", quote(kHost) + " --frame 3", 2, "unknown option '--frame'"},
        Failure{"host_missing_table", quote(kHost) + " --frames 1 --table " + quote(kOut + "\\missing.fpt"), 4,
                "cannot open table"},
        Failure{"host_unwritable_screenshot",
                quote(kHost) + " --frames 2 --no-backbox --shot 1:" + quote(kOut + "\\no such dir\\x.png"), 4,
                "cannot write screenshot"}),
    [](const ::testing::TestParamInfo<Failure>& i) { return std::string(i.param.name); });

// A player double-clicks the launcher in a folder: what is wrong there shows as a message box (and
// the launcher's exit code), with the simulator's names looked up beside the launcher.
struct PlayerFolder {
  const char* name;
  const char* host;    // the stand-in's name in the folder, or nullptr
  bool host64;         // the host's header says 64-bit
  const char* module;  // "dll": the built ZAX.dll, "text": a damaged copy, nullptr: none
  int code;
  const char* message;
};

void PrintTo(const PlayerFolder& f, std::ostream* os) { *os << f.name; }

class LauncherAsPlayer : public ::testing::TestWithParam<PlayerFolder> {};

TEST_P(LauncherAsPlayer, ShowsWhatIsWrongInAMessageBox) {
  const PlayerFolder& f = GetParam();
  // Each case gets its own folder, and any host or module left from an earlier run is deleted so
  // only what the case asks for is present.
  const std::string dir = kOut + "\\player-" + f.name;
  CreateDirectoryA(kOut.c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  for (const char* n : {"ZAX.dll", "Future Pinball.exe", "FuturePinball.exe"}) DeleteFileA((dir + "\\" + n).c_str());
  // The launcher is copied into the folder because it looks for the host and module beside itself.
  ASSERT_TRUE(CopyFileA(kLauncher.c_str(), (dir + "\\ZAXLauncher.exe").c_str(), FALSE));
  if (f.host) {
    const std::string host = dir + "\\" + f.host;
    ASSERT_TRUE(CopyFileA(kHost.c_str(), host.c_str(), FALSE));  // a copy: its headers may be changed
    if (f.host64) {
      // The machine and optional-header kind of an x64 program; the launcher reads only the headers.
      std::fstream h(host, std::ios::in | std::ios::out | std::ios::binary);
      std::uint32_t pe = 0;
      // Offset 0x3C of a PE file holds the offset of the "PE" signature; the machine field follows
      // the 4-byte signature, and the optional header's magic starts 24 bytes after the signature.
      h.seekg(0x3C);
      h.read(reinterpret_cast<char*>(&pe), 4);
      const unsigned char machine[2] = {0x64, 0x86}, magic[2] = {0x0B, 0x02};
      h.seekp(pe + 4);
      h.write(reinterpret_cast<const char*>(machine), 2);
      h.seekp(pe + 24);
      h.write(reinterpret_cast<const char*>(magic), 2);
      // good() is false if any of the seeks, the read or the writes failed, so a damaged or short
      // copy stops the case here.
      ASSERT_TRUE(h.good());
    }
  }
  if (f.module && std::string(f.module) == "dll") {
    ASSERT_TRUE(wintest::installFile(kModule, dir + "\\ZAX.dll"));
  }
  // "text" writes a file that is not a module at all, for the launcher's message about a damaged
  // library.
  if (f.module && std::string(f.module) == "text") std::ofstream(dir + "\\ZAX.dll", std::ios::binary) << "not a module";

  // The launcher runs as a player would start it, from its folder, with a limit of 60000 ms; the
  // result holds its exit code and the text of any message box it showed.
  wintest::PlayerRun r = wintest::runAsPlayer(dir + "\\ZAXLauncher.exe", dir, 60000);
  EXPECT_EQ(r.code, f.code) << r.messageBox;
  // The title check shows a message box appeared at all, separately from whether its text is the
  // expected one.
  EXPECT_NE(r.messageBox.find("ZAX Launcher"), std::string::npos) << "no message box; exit code " << r.code;
  EXPECT_NE(r.messageBox.find(f.message), std::string::npos) << r.messageBox;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, LauncherAsPlayer,
    ::testing::Values(PlayerFolder{"no_host", nullptr, false, "dll", 121, "\"Future Pinball.exe\" nor"},
                      PlayerFolder{"no_module", "Future Pinball.exe", false, nullptr, 122, "module not found"},
                      PlayerFolder{"damaged_module", "Future Pinball.exe", false, "text", 124, "not a Windows library"},
                      PlayerFolder{"host_64_bit", "FuturePinball.exe", true, "dll", 125, "64-bit program"}),
    [](const ::testing::TestParamInfo<PlayerFolder>& i) { return std::string(i.param.name); });

}  // namespace
