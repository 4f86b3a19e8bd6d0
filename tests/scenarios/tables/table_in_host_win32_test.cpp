// Two generated tables of different dimensions opened in the stand-in simulator through the
// launcher, with the module in Static Cam mode: the markers sit where the off-axis view scaled to
// each table's width and length puts them, and the host's own resource reads return the physics
// document the module picks for the table (the script's, else the file beside the table) and the
// host's own shaders 514 and 515 (the fixed shader for 514 is handed out only while the renderer
// keeps its colour uniform set, and no renderer runs here).
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "make_table_writer.h"
#include "support/png_read.h"
#include "support/host_run_win32.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "standin_scene.h"
#include "standin_trace.h"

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

std::string readText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The rest of a trace's resource record for a text: "<bytes> <checksum>".
std::string resourceOf(const std::string& text) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%u %08x", unsigned(text.size()), standin::resourceChecksum(text.data(), text.size()));
  return buf;
}

std::string traceResource(const standin::Trace& t, const std::string& typeAndNumber) {
  auto range = t.records.equal_range("resource");
  for (auto it = range.first; it != range.second; ++it)
    if (it->second.rfind(typeAndNumber + " ", 0) == 0) return it->second.substr(typeAndNumber.size() + 1);
  return "<no record>";
}

// Off-axis view from eye e onto the glass plane (Y = 0), scaled so the table's width and length
// fit the window; the playfield lies the mean glass height below that plane.
void offAxisPixel(const double e[3], double W0, double L, double x, double y, double z, double& px, double& py) {
  const double k = e[1] / (e[1] - y);
  const double hx = e[0] + k * (x - e[0]), hz = e[2] + k * (z - e[2]);
  const double s = std::fmin(double(H) / L, double(W) / W0);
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

constexpr const char* kScriptDocument =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<document>\r\n"
    "  <ball mass=\"1.1\" friction=\"0.2\"/>\r\n"
    "</document>\r\n";

constexpr int32_t kGlass = 40;

struct TableCase {
  const char* name;
  int32_t width, length;
  bool scriptPhysics;    // the script embeds a physics document
  const char* xmlFile;   // text of "<name>.xml" beside the table, or null
};

// Writes the table's settings file beside a private copy of the module: Static Cam in all three
// profiles, the camera at the host's arcade camera.
void writeStaticCamSettings(const std::string& dir, const std::string& tableName) {
  settings::setModuleFolder(dir.c_str());
  settings::setTableName(tableName.c_str());
  settings::SettingsBlock block;
  block.clear();
  for (int i = 0; i < 3; ++i) {
    block.profile(i) = settings::newDefaultProfile(kArcadeCam, true);
    block.profile(i).cameraMode = 2;
  }
  ASSERT_TRUE(settings::saveSettingsBlock(block, nullptr));
}

struct RunResult {
  standin::Trace trace;
  pngtest::Image shot;
};

// What a run adds to the generated table and the host's command line.
struct RunExtras {
  std::string script;  // script lines before the table's Sub
  std::string args;    // more host options
  int frames = 8, shotFrame = 6;
};

void openTable(const TableCase& c, RunResult* out, const RunExtras& extras = RunExtras{}) {
  const std::string dir = kOut + "\\" + c.name;
  CreateDirectoryA(kOut.c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  for (const char* f : {"Reality.dat", "default.cfg", "zax.cfg", "default.xml", "default.zip"})
    DeleteFileA((dir + "\\" + f).c_str());
  const std::string dll = dir + "\\ZAX.dll";
  ASSERT_TRUE(hostrun::installModule(dll));
  writeStaticCamSettings(dir, c.name);

  maketable::TableSpec layout;
  layout.width = c.width;
  layout.length = c.length;
  layout.glassB = layout.glassA = kGlass;  // a level glass: the slanted length is the length
  layout.script = "' generated table\r\nOption Explicit\r\n";
  if (c.scriptPhysics) {
    std::istringstream doc(kScriptDocument);
    for (std::string line; std::getline(doc, line);) layout.script += "'" + line + "\n";
  }
  layout.script += extras.script;
  layout.script += "Sub Table1_Init()\r\nEnd Sub\r\n";
  const std::string table = dir + "\\" + c.name + ".fpt";
  ASSERT_EQ(maketable::writeTable(layout, table), "");
  const std::string xml = dir + "\\" + c.name + ".xml";
  DeleteFileA(xml.c_str());
  if (c.xmlFile) std::ofstream(xml, std::ios::binary) << c.xmlFile;

  const std::string trace = dir + "\\trace.txt";
  const std::string shot = dir + "\\shot.png";
  DeleteFileA(trace.c_str());
  DeleteFileA(shot.c_str());
  const std::string cmd = quote(kLauncher) + " --dll " + quote(dll) + " " + quote(kHost) +
                          " --registry-scope table-in-host-" + c.name +
                          " --reg-reset --reg ArcadeMode=1 --reg Width=1024 --reg Height=768" +
                          " --no-backbox --frames " + std::to_string(extras.frames) +
                          " --shot-after-swap --shot " + std::to_string(extras.shotFrame) + ":" + quote(shot) +
                          " --trace " + quote(trace) + " --table " + quote(table) + extras.args;
  ASSERT_EQ(runWait(cmd), 0) << cmd;
  std::string error;
  ASSERT_TRUE(standin::readTrace(trace, &out->trace, &error)) << error;
  ASSERT_TRUE(pngtest::readPng(shot, &out->shot, &error)) << error;
  ASSERT_EQ(out->shot.width, W);
  ASSERT_EQ(out->shot.height, H);
}

TEST(TableInHost, TheTableDrivesTheCameraAndTheHostsResources) {
  // The draw interception keeps the host programs' colour uniform, so the host's shader 514 is
  // replaced by the module's fixed one that reads it.
  const std::string fixedShader514 = readText(std::string(MODULE_SHADER_DIR) + "/vsFp_Fix.glsl");
  const std::string hostShader515 = readText(std::string(HOST_RESOURCE_DIR) + "/shader515.glsl");
  ASSERT_FALSE(fixedShader514.empty());
  ASSERT_FALSE(hostShader515.empty());
  const std::string fileDocument = "<?xml version=\"1.0\"?>\r\n<document><flipper strength=\"0.9\"/></document>\r\n";
  // The script's document keeps each line's end as the script has it ("\r\n" here).
  const TableCase cases[] = {
      {"TallTable", 520, 1100, true, "<document>the file loses to the script</document>"},
      {"WideTable", 1600, 700, false, fileDocument.c_str()},
  };
  const std::string expectedXml[] = {kScriptDocument, fileDocument};

  double farLeftY[2] = {};
  for (int i = 0; i < 2; ++i) {
    const TableCase& c = cases[i];
    SCOPED_TRACE(c.name);
    RunResult r;
    openTable(c, &r);
    if (HasFatalFailure()) return;

    // (b) The host's own resource reads.
    EXPECT_EQ(traceResource(r.trace, "XML 464"), resourceOf(expectedXml[i]));
    EXPECT_EQ(traceResource(r.trace, "SHADERS 514"), resourceOf(fixedShader514));
    EXPECT_EQ(traceResource(r.trace, "SHADERS 515"), resourceOf(hostShader515));

    // (a) Static Cam at the host's arcade camera, scaled to this table.
    for (const standin::Marker& m : standin::kMarkers) {
      double px, py;
      offAxisPixel(kArcadeCam, c.width, c.length, m.x, standin::kMarkerHeight - kGlass, m.z, px, py);
      EXPECT_TRUE(colourNear(r.shot, px, py, m)) << m.name << " not at " << px << "," << py;
      if (std::string(m.name) == "far-left") farLeftY[i] = py;
    }
  }
  // The two tables' predictions are far apart, so a camera ignoring the table fails one of them.
  EXPECT_GT(std::fabs(farLeftY[0] - farLeftY[1]), 10.0);
}

// Bright red pixels (the error messages' colour) in the band where messages are drawn (window
// rows, counted from the bottom).
int redPixelsInMessageBand(const pngtest::Image& img) {
  int n = 0;
  for (int y = 270; y < 330; ++y)
    for (int x = 150; x < W - 150; ++x) {
      const std::uint8_t* c = img.atWindow(x, y);
      if (c[0] > 180 && c[1] < 80 && c[2] < 80) ++n;
    }
  return n;
}

// F1 plays the script's first sequence; at its end the table stands where the last key puts it:
// here 60 units to the right of its own placement, everything else as the profile has it.
TEST(TableInHost, F1PlaysTheScriptsSequenceToItsLastKey) {
  const std::string begin = "'============= ZAX::AnimSeq - begin ===========\r\n";
  const std::string seq = "'=============  ZAX::AnimSeq - seq  ===========\r\n";
  const std::string end = "'=============  ZAX::AnimSeq - end  ===========\r\n";
  constexpr double kShift = 60;
  RunExtras played;
  played.script = begin + seq + "'!\t-30\t0\t0\t1\t1\t1\t0\t0\t0\t150\r\n" +
                  "'!\t60.00\t0\t0\t1\t1\t1\t0\t0\t0\t150\r\n" + end;
  // Frames of at least 40 ms: F1 at about 0.4 s, the end at 0.7 s, settled a second later.
  played.args = " --frame-ms 40 --key 10:F1";
  played.frames = 72;
  played.shotFrame = 70;
  RunResult r;
  openTable({"SequenceTable", 520, 1100, false, nullptr}, &r, played);
  if (HasFatalFailure()) return;
  for (const standin::Marker& m : standin::kMarkers) {
    double px, py;
    offAxisPixel(kArcadeCam, 520, 1100, m.x + kShift, standin::kMarkerHeight - kGlass, m.z, px, py);
    EXPECT_TRUE(colourNear(r.shot, px, py, m)) << m.name << " not at " << px << "," << py;
  }
  const int clean = redPixelsInMessageBand(r.shot);

  // A malformed sequence (nine numbers): the table plays on at its own placement, F1 has nothing
  // to play, and the player sees the error.
  RunExtras malformed;
  malformed.script = begin + seq + "'!\t60\t0\t0\t1\t1\t1\t0\t0\t150\r\n" + end;
  malformed.args = " --frame-ms 40 --key 10:F1";
  // Early: the message shows for three seconds from the table's read, and the rendering engine's
  // start at the fourth frame takes a while on a software GL.
  malformed.frames = 10;
  malformed.shotFrame = 8;
  RunResult bad;
  openTable({"MalformedSequence", 520, 1100, false, nullptr}, &bad, malformed);
  if (HasFatalFailure()) return;
  for (const standin::Marker& m : standin::kMarkers) {
    double px, py;
    offAxisPixel(kArcadeCam, 520, 1100, m.x, standin::kMarkerHeight - kGlass, m.z, px, py);
    EXPECT_TRUE(colourNear(bad.shot, px, py, m)) << m.name << " not at " << px << "," << py;
  }
  EXPECT_GT(redPixelsInMessageBand(bad.shot), clean + 30);
}

}  // namespace

namespace {

// A script line that opens path for reading with the FileSystemObject, ignoring a failure.
std::string scriptOpens(const std::vector<std::string>& paths) {
  std::string s =
      "Dim zfso : Set zfso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
      "Sub ZaxOpen(p)\r\n"
      "  On Error Resume Next\r\n"
      "  Dim f : Set f = zfso.OpenTextFile(p, 1)\r\n"
      "  If Err.Number = 0 Then f.Close\r\n"
      "End Sub\r\n";
  for (const std::string& p : paths) s += "ZaxOpen \"" + p + "\"\r\n";
  return s;
}

std::string fullPath(const std::string& path) {
  char out[MAX_PATH];
  const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, out, nullptr);
  return n > 0 && n < MAX_PATH ? std::string(out) : path;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// Table scripts open files of their own, and the names are the table author's. The menu changes a
// setting, so the module writes the table's settings file when the context goes; that file stays
// in the module's cfg folder whatever the names, and opening a file that does not exist leaves
// the running table as it was (its script's physics document still reaches the host).
TEST(TableInHost, FilesOpenedByTheScriptKeepTheTableAndTheModulesFolder) {
  const std::string menuChange = " --key 10:0xC0 --key 12:RIGHT --key 14:0xC0";
  // The part of the names before the last backslash climbs three folders from the cfg folder.
  const std::string climb = "\\a\\b\\x/../../../";
  {
    const std::string dir = kOut + "\\HostileMissing";
    CreateDirectoryA(kOut.c_str(), nullptr);
    CreateDirectoryA(dir.c_str(), nullptr);
    CreateDirectoryA((dir + "\\cfg").c_str(), nullptr);
    const std::string escaped = fullPath(dir + "\\cfg\\x/../../../Missing.cfg");  // kOut\Missing.cfg
    DeleteFileA(escaped.c_str());
    DeleteFileA((dir + "\\cfg\\unnamed.cfg").c_str());
    RunExtras extras;
    extras.script = scriptOpens({dir + "\\nothing.fpt", dir + "\\a:b.fpt", dir + climb + "Missing.fpt"});
    extras.args = menuChange;
    extras.frames = 20;
    extras.shotFrame = 18;
    RunResult r;
    openTable({"HostileMissing", 520, 1100, true, nullptr}, &r, extras);
    if (HasFatalFailure()) return;
    EXPECT_EQ(traceResource(r.trace, "XML 464"), resourceOf(kScriptDocument));
    EXPECT_FALSE(exists(escaped)) << escaped;
    EXPECT_FALSE(exists(dir + "\\cfg\\unnamed.cfg"));
    EXPECT_FALSE(exists(dir + "\\cfg\\nothing.cfg"));
    EXPECT_TRUE(exists(dir + "\\cfg\\HostileMissing.cfg"));
  }
  {
    // A real table reached through such a path is read, and named by its file name alone.
    const std::string dir = kOut + "\\HostileExisting";
    CreateDirectoryA(kOut.c_str(), nullptr);
    CreateDirectoryA(dir.c_str(), nullptr);
    CreateDirectoryA((dir + "\\cfg").c_str(), nullptr);
    maketable::TableSpec other;
    ASSERT_EQ(maketable::writeTable(other, dir + "\\Escaper.fpt"), "");
    const std::string escaped = fullPath(dir + "\\cfg\\x/../../../Escaper.cfg");  // kOut\Escaper.cfg
    DeleteFileA(escaped.c_str());
    for (const char* f : {"\\cfg\\Escaper.cfg", "\\Escaper.cfg"}) DeleteFileA((dir + f).c_str());
    RunExtras extras;
    extras.script = scriptOpens({dir + climb + "Escaper.fpt"});
    extras.args = menuChange;
    extras.frames = 20;
    extras.shotFrame = 18;
    RunResult r;
    openTable({"HostileExisting", 520, 1100, false, nullptr}, &r, extras);
    if (HasFatalFailure()) return;
    EXPECT_FALSE(exists(escaped)) << escaped;
    EXPECT_TRUE(exists(dir + "\\cfg\\Escaper.cfg"));
  }
}
