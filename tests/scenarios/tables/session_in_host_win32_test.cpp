// Tables and scripts as a play session brings them, in the stand-in simulator with the module
// loaded through the launcher: a table whose name holds characters outside the code page, opened
// through the wide file API; a second table opened during play; script texts the host parses after
// the table's script; "!ZAX" commands sent from a timer during play; a script that opens a table
// file during play under "/play".
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "make_table_writer.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "standin_trace.h"
#include "support/host_run_win32.h"

namespace {

using hostrun::kHost;
using hostrun::kLauncher;
using hostrun::kOut;
using wintest::quote;
using wintest::runWait;

// The host's frame-rate line along the top differs from run to run.
constexpr int kFpsRows = 45;

std::wstring wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring w(size_t(n > 0 ? n : 1), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, w.data(), n);
  w.resize(w.size() - 1);
  return w;
}

// A private folder for the module, its settings read from the file (so snapshots go beside it).
std::string prepareFolder(const std::string& name) {
  const std::string dir = kOut + "\\" + name;
  CreateDirectoryA(kOut.c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  settings::GlobalBlock g = settings::defaultGlobalBlock();
  g.fileRead = 1;
  FILE* f = std::fopen((dir + "\\Reality.dat").c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (f) {
    EXPECT_EQ(std::fwrite(&g, sizeof g, 1, f), 1u);
    std::fclose(f);
  }
  return dir;
}

// One session with the module installed in dir for it (and taken out again afterwards).
standin::Trace run(const std::string& dir, const std::string& name, const std::string& options) {
  EXPECT_TRUE(hostrun::installModule(dir + "\\ZAX.dll"));
  const std::string trace = dir + "\\trace.txt";
  DeleteFileA(trace.c_str());
  const std::string cmd = quote(kLauncher) + " --dll " + quote(dir + "\\ZAX.dll") + " " + quote(kHost) +
                          " --registry-scope session-" + name + " --reg-reset --reg ArcadeMode=1 --trace " +
                          quote(trace) + " " + options;
  EXPECT_EQ(runWait(cmd), 0) << cmd;
  hostrun::removeModule(dir);
  standin::Trace t;
  std::string error;
  EXPECT_TRUE(standin::readTrace(trace, &t, &error)) << error;
  EXPECT_TRUE(t.ended);
  return t;
}

std::vector<std::string> scriptRecords(const standin::Trace& t) {
  std::vector<std::string> out;
  auto range = t.records.equal_range("script");
  for (auto it = range.first; it != range.second; ++it)
    if (it->second.rfind("report ", 0) == 0) out.push_back(it->second);
  return out;
}

// The table's settings file in the module's cfg folder, every profile with camera mode 0 (OFF: the
// module maps the screen and leaves the host's own view).
void writeProfileOff(const std::string& dir, const std::string& tableName) {
  CreateDirectoryA((dir + "\\cfg").c_str(), nullptr);
  settings::setModuleFolder(dir.c_str());
  settings::setTableName(tableName.c_str());
  settings::SettingsBlock block;
  block.clear();
  const double arcadeCamera[3] = {0, 500, 650};
  for (int i = 0; i < 3; ++i) {
    block.profile(i) = settings::newDefaultProfile(arcadeCamera, true);
    block.profile(i).cameraMode = 0;
  }
  EXPECT_TRUE(settings::saveSettingsBlock(block, nullptr)) << tableName;
}

// A narrow table of the table's own shape: 360 x 900 (the camera fits it to the window).
maketable::TableSpec narrowTable() {
  maketable::TableSpec t;
  t.width = 360;
  t.length = 900;
  t.script = "Const ZAX_VERSION = 0\r\nStandIn.Report \"version\", ZAX_VERSION\r\n";
  return t;
}

// The table "Tïsch – Ωmega.fpt" (Ω is in no Western code page) opened through CreateFileW: the module
// reads it and its settings file (the picture is the one of the same table and profile under a plain
// name) and names the snapshot after it, every character kept, in a snapshot folder whose name (in
// the key file, UTF-8) is outside the code page too.
TEST(SessionInHost, ATableNamedOutsideTheCodePageIsReadAndNamesItsFiles) {
  const std::string dir = prepareFolder("unicode");
  const std::string plain = dir + "\\Plain.fpt";
  ASSERT_EQ(maketable::writeTable(narrowTable(), plain), "");
  const std::string name = "T\xC3\xAFsch \xE2\x80\x93 \xCE\xA9mega";  // UTF-8
  const std::wstring table = wide(dir) + L"\\" + wide(name) + L".fpt";
  const std::string folder = "Schnappsch\xC3\xBCsse \xCE\xA9";
  ASSERT_TRUE(CreateDirectoryW((wide(dir) + L"\\" + wide(folder)).c_str(), nullptr) ||
              GetLastError() == ERROR_ALREADY_EXISTS);
  const std::wstring snapshot = wide(dir) + L"\\" + wide(folder) + L"\\" + wide(name) + L".png";
  DeleteFileW(snapshot.c_str());
  FILE* keys = std::fopen((dir + "\\zax.cfg").c_str(), "wb");
  ASSERT_NE(keys, nullptr);
  std::fprintf(keys, "SnapShotPath=%s\r\n", folder.c_str());
  std::fclose(keys);
  ASSERT_TRUE(CopyFileW(wide(plain).c_str(), table.c_str(), FALSE));
  writeProfileOff(dir, "Plain");
  writeProfileOff(dir, name);

  const std::string plainShot = dir + "\\plain.png", wideShot = dir + "\\wide.png";
  run(dir, "unicode-plain", "--no-backbox --frames 8 --shot 6:" + quote(plainShot) + " --table " + quote(plain));
  const standin::Trace t =
      run(dir, "unicode-wide",
          "--no-backbox --frames 12 --key 8:0x2C --shot 6:" + quote(wideShot) + " --table-wide --table " +
              quote(dir + "\\" + name + ".fpt"));
  EXPECT_EQ(scriptRecords(t), std::vector<std::string>{"report version 115"});
  const pngtest::Image a = hostrun::loadShot(plainShot), b = hostrun::loadShot(wideShot);
  ASSERT_EQ(a.width, b.width);
  EXPECT_EQ(hostrun::differingPixels(a, b, 0, 0, a.width, a.height - kFpsRows, 0), 0)
      << "the table's shape drives the camera";
  EXPECT_NE(GetFileAttributesW(snapshot.c_str()), INVALID_FILE_ATTRIBUTES) << "the snapshot bears the table's name";
}

// A second table opened during play: its script runs in a new engine and sees the module's version,
// its settings file is loaded, and from then on the module draws with its profile (the picture is
// that of a session that opened the second table only).
TEST(SessionInHost, ASecondTableInTheSameSessionTakesOver) {
  const std::string dir = prepareFolder("second");
  maketable::TableSpec first;
  first.script = "Const ZAX_VERSION = 0\r\nStandIn.Report \"first\", ZAX_VERSION\r\n";
  ASSERT_EQ(maketable::writeTable(first, dir + "\\First.fpt"), "");
  maketable::TableSpec second;
  second.script = "Const ZAX_VERSION = 1\r\nStandIn.Report \"second\", ZAX_VERSION\r\n";
  ASSERT_EQ(maketable::writeTable(second, dir + "\\Second.fpt"), "");
  writeProfileOff(dir, "Second");
  const std::string before = dir + "\\before.png", both = dir + "\\both.png", only = dir + "\\only.png";
  const standin::Trace t =
      run(dir, "second-both",
          "--no-backbox --frames 12 --shot 4:" + quote(before) + " --shot 10:" + quote(both) + " --table " +
              quote(dir + "\\First.fpt") + " --second-table 6:" + quote(dir + "\\Second.fpt"));
  EXPECT_EQ(scriptRecords(t), (std::vector<std::string>{"report first 115", "report second 115"}));
  run(dir, "second-only", "--no-backbox --frames 12 --shot 10:" + quote(only) + " --table " + quote(dir + "\\Second.fpt"));
  const pngtest::Image a = hostrun::loadShot(both), b = hostrun::loadShot(only), c = hostrun::loadShot(before);
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.width, c.width);
  EXPECT_EQ(hostrun::differingPixels(a, b, 0, 0, a.width, a.height - kFpsRows, 0), 0);
  EXPECT_GT(hostrun::differingPixels(a, c, 0, 0, a.width, a.height - kFpsRows, 30), 1000) << "the profile took over";
}

// Texts the host parses after the table's script do not stand for the table: a snippet without the
// declaration leaves the table's extensions on, so a model command that a timer's event sends during
// play still reaches the executor (which rejects this one into the log).
TEST(SessionInHost, LaterScriptTextsAndTimerCommandsDuringPlay) {
  const std::string dir = prepareFolder("timer");
  maketable::TableSpec table;
  table.script =
      "Const ZAX_VERSION = 0\r\n"
      "Dim fso : Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
      "Sub Tick\r\n"
      "  Dim f : Set f = fso.OpenTextFile(\"!ZAX CREATE Robot t1 1 2 x 0 0 0\", 2, True)\r\n"
      "  f.Close\r\n"
      "  StandIn.Report \"tick\", ZAX_VERSION\r\n"
      "End Sub\r\n";
  ASSERT_EQ(maketable::writeTable(table, dir + "\\Timer.fpt"), "");
  const std::string log = dir + "\\ZAX_debug.log";
  DeleteFileA(log.c_str());
  const standin::Trace t =
      run(dir, "timer",
          "--no-backbox --frames 12 --table " + quote(dir + "\\Timer.fpt") +
              " --script-text " + quote("5:Dim later : later = 1") + " --script-call 8:Tick");
  EXPECT_TRUE(t.has("script", "text 21 00000000"));
  EXPECT_EQ(scriptRecords(t), std::vector<std::string>{"report tick 115"});
  const std::string text = hostrun::readTextFile(log);
  EXPECT_NE(text.find("Model command rejected (bad number): CREATE Robot t1 1 2 x 0 0 0"), std::string::npos) << text;
}

// Under "/play" the module hides the editor at the table's open; the player window, made afterwards,
// shows. A table file that the script opens during play hides no window the host plays in.
TEST(SessionInHost, UnderPlayTheEditorHidesAndThePlayerWindowStays) {
  const std::string dir = prepareFolder("play");
  maketable::TableSpec table;
  table.script =
      "Dim fso : Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
      "Sub Peek\r\n"
      "  Dim f : Set f = fso.OpenTextFile(\"" + dir + "\\Other.fpt\", 1)\r\n"
      "  f.Close\r\n"
      "  StandIn.Report \"peeked\", 1\r\n"
      "End Sub\r\n";
  ASSERT_EQ(maketable::writeTable(table, dir + "\\Play.fpt"), "");
  ASSERT_EQ(maketable::writeTable(narrowTable(), dir + "\\Other.fpt"), "");
  const standin::Trace t = run(dir, "play",
                               "/play --editor-window --frames 10 --table " + quote(dir + "\\Play.fpt") +
                                   " --script-call 5:Peek");
  EXPECT_EQ(scriptRecords(t), std::vector<std::string>{"report peeked 1"});
  EXPECT_EQ(t.first("editor"), "shown 0") << "the module hides the editor's first show";
  EXPECT_TRUE(t.has("window", "end editor visible 0"));
  ASSERT_FALSE(t.frames.empty());
  for (const standin::TraceFrame& f : t.frames) EXPECT_EQ(f.visible, 1) << "frame " << f.frame;
}

}  // namespace
