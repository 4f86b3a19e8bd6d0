// The release as a player gets it: the zip that scripts/release.sh writes, unpacked into a fresh
// folder beside the stand-in simulator (named as the simulator is), started by double-clicking the
// launcher; and the zip's listing and the shipped binaries' version resources and build traces.
#include <windows.h>

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "standin_trace.h"
#include "support/host_run_win32.h"
#include "support/player_launch_win32.h"
#include "zax_version.h"

namespace {

using wintest::quote;
using wintest::winPath;

const std::string kVersion = ZAX_RELEASE_VERSION;
const std::string kTop = "ZAX-" + kVersion + "-win32";
const std::string kZip = winPath(std::string(RELEASE_DIR) + "/" + kTop + ".zip");
const std::string kSymbolsZip = winPath(std::string(RELEASE_DIR) + "/" + kTop + "-symbols.zip");

// Every entry of a zip: name -> bytes. Empty when it cannot be read (the test then fails).
std::map<std::string, std::string> readZip(const std::string& path) {
  std::map<std::string, std::string> out;
  unzFile z = unzOpen64(path.c_str());
  EXPECT_NE(z, nullptr) << "cannot open " << path << " (scripts/release.sh writes it)";
  if (!z) return out;
  for (int r = unzGoToFirstFile(z); r == UNZ_OK; r = unzGoToNextFile(z)) {
    char name[512];
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(z, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    std::string data(size_t(info.uncompressed_size), '\0');
    EXPECT_EQ(unzOpenCurrentFile(z), UNZ_OK) << name;
    EXPECT_EQ(unzReadCurrentFile(z, data.data(), unsigned(data.size())), int(data.size())) << name;
    EXPECT_EQ(unzCloseCurrentFile(z), UNZ_OK) << name << ": CRC";
    EXPECT_EQ(out.count(name), 0u) << "twice in the zip: " << name;
    out[name] = std::move(data);
  }
  unzClose(z);
  return out;
}

// Regular files of a folder (not below it); empty when it does not exist.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA((winPath(dir) + "\\*").c_str(), &d);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(d.cFileName);
  } while (FindNextFileA(h, &d));
  FindClose(h);
  return names;
}

void removeTree(const std::string& dir) {
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &d);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string n = d.cFileName, p = dir + "\\" + n;
      if (n == "." || n == "..") continue;
      if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        removeTree(p);
      } else {
        SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(p.c_str());
      }
    } while (FindNextFileA(h, &d));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

// Unpacks the release's folder into dir, as a player copies it into the simulator's folder.
void unpackInto(const std::map<std::string, std::string>& zip, const std::string& dir) {
  removeTree(dir);
  CreateDirectoryA(hostrun::kOut.c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  for (const auto& [name, data] : zip) {
    ASSERT_EQ(name.rfind(kTop + "/", 0), 0u) << name;
    std::string rel = name.substr(kTop.size() + 1), path = dir;
    for (size_t slash; (slash = rel.find('/')) != std::string::npos; rel.erase(0, slash + 1)) {
      path += "\\" + rel.substr(0, slash);
      CreateDirectoryA(path.c_str(), nullptr);
    }
    std::ofstream(path + "\\" + rel, std::ios::binary) << data;
  }
}

// The entries the release must hold: the fixed list, plus the SDK folder's files, which come from
// sdk/ in the tree and from what the build writes into <build>/sdk/ (the import library and
// module-definition file), whatever those folders hold.
std::set<std::string> expectedEntries() {
  std::set<std::string> want;
  for (const char* f : {"ZAX.dll", "renderingengine.dll", "ZAXLauncher.exe", "plugins/OpenTrackUDP.dll",
                        "ZAX-LICENSE.txt", "ZAX-THIRD-PARTY-NOTICES.txt", "ZAX-docs/player-guide.md",
                        "ZAX-docs/tables.md", "ZAX-docs/plugins.md", "ZAX-SDK/zax_plugin.h", "ZAX-SDK/zax_tracker.h",
                        "ZAX-SDK/LICENSE", "ZAX-SDK/example/Checkerboard.dll",
                        "ZAX-SDK/example/checkerboard_plugin.cpp", "ZAX-docs/images/menu-1-open-basic.png",
                        "ZAX-docs/images/menu-4-zax-static-cam-view.png", "ZAX-docs/images/opentrack-1-head-left.png",
                        "ZAX-docs/images/opentrack-5-plugin-page.png", "ZAX-docs/images/stereo-3-anaglyph.png",
                        "ZAX-docs/images/wiimote-2-guided-calibration-page.png"})
    want.insert(kTop + "/" + f);
  for (const char* dir : {SOURCE_SDK_DIR, BUILT_SDK_DIR})
    for (const std::string& f : filesIn(dir)) want.insert(kTop + "/ZAX-SDK/" + f);
  return want;
}

TEST(Release, TheZipHoldsExactlyTheListedFiles) {
  const std::map<std::string, std::string> zip = readZip(kZip);
  std::set<std::string> got;
  for (const auto& e : zip) got.insert(e.first);
  const std::set<std::string> want = expectedEntries();
  for (const std::string& n : want) EXPECT_TRUE(got.count(n)) << "missing from the zip: " << n;
  for (const std::string& n : got) EXPECT_TRUE(want.count(n)) << "not listed but in the zip: " << n;
  // The SDK's import library and definition file, once the build makes them, are there too.
  for (const std::string& f : filesIn(BUILT_SDK_DIR)) EXPECT_TRUE(got.count(kTop + "/ZAX-SDK/" + f)) << f;
}

// The player's guide, as shipped, shows each of its pictures from the zip, and every picture the zip
// holds for it is one it shows.
TEST(Release, TheGuidesPicturesAreTheOnesInTheZip) {
  const std::map<std::string, std::string> zip = readZip(kZip);
  const auto guide = zip.find(kTop + "/ZAX-docs/player-guide.md");
  ASSERT_NE(guide, zip.end());
  std::set<std::string> linked, shipped;
  const std::string& text = guide->second;
  for (size_t at = text.find("](images/"); at != std::string::npos; at = text.find("](images/", at + 1)) {
    const size_t end = text.find(')', at);
    ASSERT_NE(end, std::string::npos);
    linked.insert(kTop + "/ZAX-docs/" + text.substr(at + 2, end - at - 2));
  }
  for (const auto& e : zip)
    if (e.first.rfind(kTop + "/ZAX-docs/images/", 0) == 0) shipped.insert(e.first);
  EXPECT_FALSE(linked.empty());
  EXPECT_EQ(linked, shipped);
  for (const std::string& n : shipped) {
    const std::string& png = zip.at(n);
    EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << n;
  }
}

struct Binary {
  const char* path;  // in the release folder
  const char* description;
};

void PrintTo(const Binary& b, std::ostream* os) { *os << b.path; }

class ShippedBinary : public ::testing::TestWithParam<Binary> {};

std::string versionString(const std::vector<char>& info, const char* key) {
  char* value = nullptr;
  UINT len = 0;
  const std::string q = std::string("\\StringFileInfo\\040904B0\\") + key;
  if (!VerQueryValueA(info.data(), q.c_str(), reinterpret_cast<void**>(&value), &len) || !value) return "<none>";
  return std::string(value, len && value[len - 1] == '\0' ? len - 1 : len);
}

// Carries the release's version as Windows shows it in the file's properties, is stripped, names
// its debug file (which the symbols archive holds), and has no link time and no path of the
// machine that built it: what makes two builds of one commit the same bytes.
TEST_P(ShippedBinary, CarriesTheVersionAndNoTraceOfTheBuild) {
  static const std::map<std::string, std::string> zip = readZip(kZip);
  static const std::map<std::string, std::string> debugFiles = readZip(kSymbolsZip);
  const Binary& b = GetParam();
  const std::string dir = hostrun::kOut + "\\release-binaries";
  static bool unpacked = false;
  if (!unpacked) {
    unpackInto(zip, dir);
    unpacked = true;
  }
  std::string file = dir + "\\" + b.path;
  std::replace(file.begin(), file.end(), '/', '\\');

  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
  ASSERT_GT(size, 0u) << "no version resource in " << file;
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoA(file.c_str(), 0, size, info.data()));
  EXPECT_EQ(versionString(info, "FileVersion"), kVersion);
  EXPECT_EQ(versionString(info, "ProductVersion"), kVersion);
  EXPECT_EQ(versionString(info, "ProductName"), "ZAX");
  EXPECT_EQ(versionString(info, "FileDescription"), b.description);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &len));
  char numeric[64];
  std::snprintf(numeric, sizeof numeric, "%u.%u.%u", unsigned(HIWORD(fixed->dwFileVersionMS)),
                unsigned(LOWORD(fixed->dwFileVersionMS)), unsigned(HIWORD(fixed->dwFileVersionLS)));
  EXPECT_EQ(kVersion, numeric);

  const std::string& bytes = zip.at(kTop + "/" + b.path);
  ASSERT_GT(bytes.size(), 0x200u);
  std::uint32_t pe = 0, stamp = 1, symbolTable = 0, symbolCount = 0;
  std::uint16_t sections = 0, optional = 0;
  std::memcpy(&pe, &bytes[0x3C], 4);
  std::memcpy(&sections, &bytes[pe + 6], 2);
  std::memcpy(&stamp, &bytes[pe + 8], 4);
  std::memcpy(&symbolTable, &bytes[pe + 12], 4);
  std::memcpy(&symbolCount, &bytes[pe + 16], 4);
  std::memcpy(&optional, &bytes[pe + 20], 2);
  EXPECT_EQ(stamp, 0u) << "link time in the PE header";
  std::string link;
  for (std::uint16_t i = 0; i < sections; ++i) {
    const char* s = &bytes[pe + 24 + optional + 40u * i];
    std::string name(s, strnlen(s, 8));
    // A longer name is "/<offset>" into the string table after the (here empty) symbol table.
    if (name[0] == '/') {
      const size_t at = symbolTable + 18u * symbolCount + std::stoul(name.substr(1));
      ASSERT_LT(at, bytes.size()) << name;
      name = std::string(&bytes[at], strnlen(&bytes[at], bytes.size() - at));
    }
    std::uint32_t rawSize = 0, rawAt = 0;
    std::memcpy(&rawSize, s + 16, 4);
    std::memcpy(&rawAt, s + 20, 4);
    EXPECT_NE(name.rfind(".debug", 0), 0u) << "debug section left: " << name;
    if (name == ".gnu_debuglink") link = std::string(&bytes[rawAt], strnlen(&bytes[rawAt], rawSize));
  }
  const std::string base = std::string(b.path).substr(std::string(b.path).find_last_of('/') + 1);
  EXPECT_EQ(link, base + ".debug");
  EXPECT_TRUE(debugFiles.count(kTop + "-symbols/" + base + ".debug")) << "no debug file for " << base;

  for (const std::string& p : {std::string(BUILD_SOURCE_DIR), std::string(BUILD_BINARY_DIR), winPath(BUILD_SOURCE_DIR),
                               std::string("/var/cache/zax-deps")})
    EXPECT_EQ(bytes.find(p), std::string::npos) << "the build path " << p << " is in " << b.path;
}

INSTANTIATE_TEST_SUITE_P(
    Release, ShippedBinary,
    ::testing::Values(Binary{"ZAX.dll", "ZAX head tracking and rendering for Future Pinball"},
                      Binary{"renderingengine.dll", "ZAX rendering engine (replacement 3D models)"},
                      Binary{"ZAXLauncher.exe", "Starts Future Pinball with ZAX"},
                      Binary{"plugins/OpenTrackUDP.dll", "ZAX head tracking from OpenTrack's UDP output"},
                      Binary{"ZAX-SDK/example/Checkerboard.dll", "ZAX example plug-in: the calibration checkerboard"}),
    [](const ::testing::TestParamInfo<Binary>& i) {
      std::string n = i.param.path;
      for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

// The stand-in's run, scripted through its environment because the launcher gets no arguments:
// the menu opens, goes to the advanced menu's camera-mode page (as a new player's basic menu
// leads there), then Right steps the camera mode: to the Static Cam (a picture taken), then three
// more steps, which reach the first plug-in's camera mode only when a tracker plug-in is loaded.
struct FreshRun {
  wintest::PlayerRun run;
  standin::Trace trace;
  pngtest::Image before, open, staticCam, threeMore;
};

FreshRun playFromFreshFolder(const std::string& dir, const std::string& scope) {
  FreshRun r;
  const std::string table = dir + "\\Fresh Table.fpt";
  std::ofstream(table, std::ios::binary) << "not a table";
  auto shot = [&](int frame, const char* name) {
    return " --shot " + std::to_string(frame) + ":" + quote(dir + "\\" + name + ".png");
  };
  std::string keys = " --key 10:0xC0";
  for (int f = 12; f < 40; f += 2) keys += " --key " + std::to_string(f) + ":DOWN";
  keys += " --key 40:RETURN --key 42:DOWN --key 44:RIGHT --key 46:UP --key 48:RETURN --key 52:RIGHT";
  keys += " --key 58:RIGHT --key 60:RIGHT --key 62:RIGHT";
  const std::string options = "--registry-scope " + scope +
                              " --reg-reset --reg ArcadeMode=1 --reg Width=1024 --reg Height=768 --no-backbox"
                              " --frames 70 --shot-after-swap --table " + quote(table) + " --trace " +
                              quote(dir + "\\run.trace") + shot(8, "before") + shot(11, "open") + keys +
                              shot(56, "static-cam") + shot(68, "three-more");
  SetEnvironmentVariableA("FUTUREPINBALL_STANDIN_OPTIONS", options.c_str());
  r.run = wintest::runAsPlayer(dir + "\\ZAXLauncher.exe", dir);
  SetEnvironmentVariableA("FUTUREPINBALL_STANDIN_OPTIONS", nullptr);
  std::string error;
  EXPECT_TRUE(standin::readTrace(dir + "\\run.trace", &r.trace, &error)) << error;
  r.before = hostrun::loadShot(dir + "\\before.png");
  r.open = hostrun::loadShot(dir + "\\open.png");
  r.staticCam = hostrun::loadShot(dir + "\\static-cam.png");
  r.threeMore = hostrun::loadShot(dir + "\\three-more.png");
  return r;
}

TEST(Release, APlayerDoubleClicksTheLauncherInTheSimulatorsFolder) {
  const std::map<std::string, std::string> zip = readZip(kZip);
  ASSERT_FALSE(zip.empty());
  // As shipped, and the same without the OpenTrack plug-in.
  const std::string shipped = hostrun::kOut + "\\release-fresh", bare = hostrun::kOut + "\\release-fresh-no-plugin";
  unpackInto(zip, shipped);
  unpackInto(zip, bare);
  ASSERT_TRUE(DeleteFileA((bare + "\\plugins\\OpenTrackUDP.dll").c_str()));
  for (const std::string& dir : {shipped, bare})
    ASSERT_TRUE(CopyFileA(hostrun::kHost.c_str(), (dir + "\\Future Pinball.exe").c_str(), FALSE));

  const FreshRun a = playFromFreshFolder(shipped, "release-fresh");
  ASSERT_EQ(a.run.code, 0) << a.run.messageBox;
  EXPECT_EQ(a.run.messageBox, "");
  // The simulator beside the launcher, with no argument of its own, and the module inside it.
  EXPECT_EQ(a.trace.first("cmdline"), quote(shipped + "\\Future Pinball.exe"));
  EXPECT_TRUE(a.trace.has("module", "ZAX.dll 1"));
  EXPECT_TRUE(a.trace.ended);
  // The module runs: its menu darkens the table (an area clear of the menu's text).
  const int area = (600 - 330) * (450 - 100);
  EXPECT_GT(hostrun::differingPixels(a.open, a.before, 330, 100, 600, 450, 60), area * 8 / 10);

  // The plug-in is listed: without it, the same keys end on another page; up to the Static Cam
  // both runs show the same.
  const FreshRun b = playFromFreshFolder(bare, "release-fresh-no-plugin");
  ASSERT_EQ(b.run.code, 0) << b.run.messageBox;
  const int W = a.staticCam.width, H = a.staticCam.height;
  ASSERT_EQ(W, 1024);
  ASSERT_EQ(b.threeMore.width, W);
  EXPECT_LT(hostrun::differingPixels(a.staticCam, b.staticCam, 0, 0, W, H, 60), W * H / 200)
      << "the two folders differ before the plug-in's camera mode";
  EXPECT_GT(hostrun::differingPixels(a.threeMore, b.threeMore, 0, 0, W, H, 60), W * H / 50)
      << "the OpenTrack plug-in's camera mode shows nothing of its own";
}

}  // namespace
