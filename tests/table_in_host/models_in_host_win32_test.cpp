// A table's own 3D model in the stand-in simulator with the module and the rendering engine
// library: the table's image "Post" carries the model archive, and its script sends CREATE and
// POSITION through "!ZAX" file names. The model shows where CREATE put it (the picture differs from
// the same table without the command around the table's centre) and moves with POSITION; ANIMATE
// bends its upper part over while the plate stays; REMOVE of a host texture takes away the host's
// objects drawn with it and leaves the model standing.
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
// returns the picture of frame 40: at least 60 ms a frame, so well over 1 s after the loading
// screen (the first few frames).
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
                          " --registry-scope models-" + tag + " --reg-reset --no-backbox --frames 44 --frame-ms 60" +
                          " --table " + quote(table) + " --shot 40:" + quote(png);
  EXPECT_EQ(runWait(cmd), 0) << cmd;
  return hostrun::loadShot(png);
}

// The pixels of one colour: how many, their mean window x and the highest window row.
struct Patch {
  int pixels = 0;
  double meanX = 0;
  int top = -1;
};
template <class Is>
Patch patch(const pngtest::Image& img, Is is) {
  Patch p;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (is(img.atWindow(x, y))) {
        ++p.pixels;
        p.meanX += x;
        p.top = y;
      }
  if (p.pixels) p.meanX /= p.pixels;
  return p;
}
// The model's green plate and its red column.
Patch plate(const pngtest::Image& img) {
  return patch(img, [](const uint8_t* c) { return c[1] > 100 && c[0] < 60 && c[2] < 60; });
}
Patch column(const pngtest::Image& img) {
  return patch(img, [](const uint8_t* c) { return c[0] > 100 && c[1] < 60 && c[2] < 60; });
}
// The host's playfield texture (tan squares and brown lines).
Patch playfield(const pngtest::Image& img) {
  return patch(img, [](const uint8_t* c) { return c[0] > c[1] + 10 && c[1] > c[2] + 10 && c[2] > 40; });
}

const char* kCreate = "Zax \"CREATE Post p 0 0 0 0 0 0 0\"\r\n";

TEST(ModelsInHost, CreatePlacesTheModelPositionMovesItAnimateBendsItRemoveHidesHostObjects) {
  const pngtest::Image none = play("none", "");
  const pngtest::Image created = play("created", kCreate);
  const pngtest::Image moved = play("moved", std::string(kCreate) + "Zax \"POSITION p 150 0 -300\"\r\n");
  // Scale 0 fits the model's largest side to 300 units: a red column on a green plate 290 units
  // wide, on the table's centre (the middle of the window), then 150 to the right and 300 further.
  const Patch n = plate(none), c = plate(created), m = plate(moved);
  EXPECT_LT(n.pixels, 500);  // the small green marker only
  EXPECT_GT(c.pixels, 10000);
  EXPECT_NEAR(c.meanX, created.width / 2.0, 30);
  EXPECT_GT(m.pixels, 5000);
  EXPECT_GT(m.meanX, c.meanX + 50);

  // "Bend" (animation A) turns the upper box 90 degrees about z within 1 s and, without loop,
  // holds it there: it lies over to the left, lower than it stood; the plate does not move.
  const pngtest::Image animated = play("animated", std::string(kCreate) + "Zax \"ANIMATE p A RESET 0\"\r\n");
  const Patch cc = column(created), a = column(animated);
  ASSERT_GT(cc.pixels, 2000);
  ASSERT_GT(a.pixels, 2000);
  EXPECT_LT(a.meanX, cc.meanX - 15);
  EXPECT_LT(a.top, cc.top - 20);
  const Patch ap = plate(animated);
  EXPECT_NEAR(ap.pixels, c.pixels, c.pixels / 10);
  EXPECT_NEAR(ap.meanX, c.meanX, 5);

  const pngtest::Image removed = play("removed", std::string(kCreate) + "Zax \"REMOVE Playfield\"\r\n");
  EXPECT_GT(playfield(created).pixels, 20000);
  EXPECT_LT(playfield(removed).pixels, playfield(created).pixels / 20);
  // REMOVE hides the host's objects drawn with that texture; the model stays.
  EXPECT_NEAR(column(removed).pixels, cc.pixels, cc.pixels / 10);
}

}  // namespace
