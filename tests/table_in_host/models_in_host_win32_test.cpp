// A table's own 3D model in the stand-in simulator with the module and the rendering engine
// library: the table's image "Post" carries the model archive, and its script sends CREATE and
// POSITION through "!ZAX" file names. The model shows where CREATE put it (the picture differs from
// the same table without the command around the table's centre) and moves with POSITION.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "make_table_writer.h"
#include "model_writer.h"
#include "standin_scene.h"
#include "support/host_run_win32.h"

namespace {

using hostrun::kHost;
using hostrun::kLauncher;
using hostrun::kModuleDir;
using hostrun::kOut;
using wintest::quote;
using wintest::runWait;

const char* kSender =
    "Const ZAX_VERSION = 0\r\n"
    "Dim fso : Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
    "Sub Zax(cmd)\r\n"
    "  Dim f : Set f = fso.OpenTextFile(\"!ZAX \" & cmd, 2, True)\r\n"
    "  f.Close\r\n"
    "End Sub\r\n";

// Runs the table with the commands from the module's own folder (the library beside it) and
// returns the picture of frame 24.
pngtest::Image play(const std::string& tag, const std::string& commands) {
  CreateDirectoryA(kOut.c_str(), nullptr);
  maketable::TableSpec layout;
  layout.script = std::string(kSender) + commands;
  std::vector<uint8_t> carrier(23, 0);
  std::memcpy(carrier.data(), "ZAX models follow here", 22);
  const std::vector<uint8_t> zip = makemodel::skinnedModelZip("Post");
  carrier.insert(carrier.end(), zip.begin(), zip.end());
  layout.images.push_back({"Image 1", "Post", carrier, true});
  const std::string table = kOut + "\\models-" + tag + ".fpt";
  EXPECT_EQ(maketable::writeTable(layout, table), "");
  const std::string png = kOut + "\\models-" + tag + ".png";
  DeleteFileA(png.c_str());
  const std::string cmd = quote(kLauncher) + " --dll " + quote(kModuleDir + "\\ZAX.dll") + " " + quote(kHost) +
                          " --registry-scope models-" + tag + " --reg-reset --no-backbox --frames 30" +
                          " --table " + quote(table) + " --shot 24:" + quote(png);
  EXPECT_EQ(runWait(cmd), 0) << cmd;
  return hostrun::loadShot(png);
}

// The model's green plate: how many pixels show it, and their mean window x.
struct Plate {
  int pixels = 0;
  double meanX = 0;
};
Plate plate(const pngtest::Image& img) {
  Plate p;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* c = img.atWindow(x, y);
      if (c[1] > 100 && c[0] < 60 && c[2] < 60) {
        ++p.pixels;
        p.meanX += x;
      }
    }
  if (p.pixels) p.meanX /= p.pixels;
  return p;
}

TEST(ModelsInHost, CreatePlacesTheModelAndPositionMovesIt) {
  const pngtest::Image none = play("none", "");
  const pngtest::Image created = play("created", "Zax \"CREATE Post p 0 0 0 0 0 0 0\"\r\n");
  const pngtest::Image moved =
      play("moved", "Zax \"CREATE Post p 0 0 0 0 0 0 0\"\r\nZax \"POSITION p 150 0 -300\"\r\n");
  // Scale 0 fits the model's largest side to 300 units: a red column on a green plate 290 units
  // wide, on the table's centre (the middle of the window), then 150 to the right and 300 further.
  const Plate n = plate(none), c = plate(created), m = plate(moved);
  EXPECT_LT(n.pixels, 500);  // the small green marker only
  EXPECT_GT(c.pixels, 10000);
  EXPECT_NEAR(c.meanX, created.width / 2.0, 30);
  EXPECT_GT(m.pixels, 5000);
  EXPECT_GT(m.meanX, c.meanX + 50);
}

}  // namespace
