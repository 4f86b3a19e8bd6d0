// A table's own 3D model in the stand-in simulator with the module and the rendering engine
// library: the table's image "Post" carries the model archive, and its script sends CREATE and
// POSITION through "!ZAX" file names. The model shows where CREATE put it (the picture differs from
// the same table without the command around the table's centre) and moves with POSITION; ANIMATE
// bends its upper part over while the plate stays; REMOVE of a host texture takes away the host's
// objects drawn with it and leaves the model standing. A model's picture shows on it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "make_table_writer.h"
#include "model_writer.h"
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
// The table's image `image` carries the archive (by default the column "Post").
pngtest::Image play(const std::string& tag, const std::string& commands, const std::string& image = "Post",
                    const std::vector<uint8_t>& zip = makemodel::skinnedModelZip("Post")) {
  CreateDirectoryA(kOut.c_str(), nullptr);
  maketable::TableSpec layout;
  layout.script = std::string(kSender) + commands;
  layout.images.push_back(maketable::modelImage("Image 1", image, zip));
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

// The pixels of one colour: how many, their mean window x and y, and the highest window row.
struct Patch {
  int pixels = 0;
  double meanX = 0, meanY = 0;
  int top = -1;
};
// Within window columns [x0, x1) and rows from y0 up, when given.
template <class Is>
Patch patch(const pngtest::Image& img, Is is, int x0 = 0, int x1 = -1, int y0 = 0) {
  if (x1 < 0) x1 = img.width;
  Patch p;
  for (int y = y0; y < img.height; ++y)
    for (int x = x0; x < x1; ++x)
      if (is(img.atWindow(x, y))) {
        ++p.pixels;
        p.meanX += x;
        p.meanY += y;
        p.top = y;
      }
  if (p.pixels) {
    p.meanX /= p.pixels;
    p.meanY /= p.pixels;
  }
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

// The sign's picture (red, green / blue, yellow), as PNG and as JPEG, shows the right way up and
// round on the model in the host's scene: it stands on the table's centre, lit by the table's lights.
TEST(ModelsInHost, ASignShowsItsPictureTheRightWayRound) {
  for (const makemodel::PictureFormat format : {makemodel::PictureFormat::Png, makemodel::PictureFormat::Jpeg}) {
    makemodel::SignOptions options;
    options.format = format;
    const bool png = format == makemodel::PictureFormat::Png;
    const pngtest::Image sign = play(png ? "sign" : "sign-jpeg", "Zax \"CREATE Sign s 0 0 0 0 0 0 0\"\r\n", "Sign",
                                     makemodel::zipFiles(makemodel::signModelFiles("Sign", options)));
    // Only the middle of the window above the table's centre, clear of the rails and markers.
    const int x0 = sign.width * 38 / 100, x1 = sign.width * 62 / 100, y0 = sign.height / 2;
    auto in = [&](auto is) { return patch(sign, is, x0, x1, y0); };
    auto dominant = [](int ch) {
      return [ch](const uint8_t* c) { return c[ch] > c[(ch + 1) % 3] + 60 && c[ch] > c[(ch + 2) % 3] + 60; };
    };
    const Patch red = in(dominant(0)), green = in(dominant(1)), blue = in(dominant(2));
    const Patch yellow =
        in([](const uint8_t* c) { return c[0] > c[2] + 60 && c[1] > c[2] + 60 && c[0] > 120 && c[1] > 120; });
    const char* what = png ? "PNG" : "JPEG";
    for (const Patch* p : {&red, &green, &blue, &yellow}) EXPECT_GT(p->pixels, 3000) << what;
    EXPECT_LT(red.meanX, green.meanX - 50) << what;
    EXPECT_LT(blue.meanX, yellow.meanX - 50) << what;
    EXPECT_NEAR(red.meanX, blue.meanX, 15) << what;
    // The top half above the bottom half (window rows count up).
    EXPECT_GT(red.meanY, blue.meanY + 30) << what;
    EXPECT_GT(green.meanY, yellow.meanY + 30) << what;
  }
}

// The rendering engine's own programs and texture bindings are not the host's: with "Light System"
// "New Renderer", a lit object drawn after the model (the playfield, after the frame's first
// glMaterialfv) is still drawn by the renderer, with the host's own texture. The renderer's
// saturation at 0 is a look only the renderer gives (its draws are grey; while it draws, no
// full-screen stage takes that over): the playfield's tan squares go, with the model on the table
// as without it.
TEST(ModelsInHost, ALitObjectDrawnAfterTheModelIsStillDrawnByTheRenderer) {
  auto playWithRenderer = [](const std::string& tag, const std::string& commands) {
    const std::string dir = kOut + "\\models-" + tag;
    CreateDirectoryA(kOut.c_str(), nullptr);
    CreateDirectoryA(dir.c_str(), nullptr);
    for (const char* f : {"Reality.dat", "default.cfg", "zax.cfg", "shot.png"}) DeleteFileA((dir + "\\" + f).c_str());
    for (const char* f : {"ZAX.dll", "renderingengine.dll"})
      EXPECT_TRUE(wintest::installFile(kModuleDir + "\\" + f, dir + "\\" + f)) << f;
    settings::GlobalBlock g = settings::defaultGlobalBlock();
    g.fileRead = 1;
    g.newRendererState = 1;
    FILE* f = std::fopen((dir + "\\Reality.dat").c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
      std::fwrite(&g, sizeof g, 1, f);
      std::fclose(f);
    }
    settings::setModuleFolder(dir.c_str());
    settings::setTableName("");
    settings::SettingsBlock block;
    block.clear();
    const double arcadeCamera[3] = {0, 500, 650};
    for (int i = 0; i < 3; ++i) {
      settings::ProfileRecord& p = block.profile(i) = settings::newDefaultProfile(arcadeCamera, false);
      p.lightSystem = 3;  // "New Renderer"
      p.ppSaturation = 0;
    }
    EXPECT_TRUE(settings::saveSettingsBlock(block, "default"));
    maketable::TableSpec layout;
    layout.script = std::string(kSender) + commands;
    layout.images.push_back(maketable::modelImage("Image 1", "Post", makemodel::skinnedModelZip("Post")));
    const std::string table = dir + "\\renderer.fpt";
    EXPECT_EQ(maketable::writeTable(layout, table), "");
    const std::string png = dir + "\\shot.png";
    const std::string cmd = quote(kLauncher) + " --dll " + quote(dir + "\\ZAX.dll") + " " + quote(kHost) +
                            " --registry-scope models-" + tag + " --reg-reset --no-backbox --frames 44 --frame-ms 60" +
                            " --table " + quote(table) + " --shot 40:" + quote(png);
    EXPECT_EQ(runWait(cmd), 0) << cmd;
    return hostrun::loadShot(png);
  };
  const pngtest::Image without = playWithRenderer("renderer-none", "");
  const pngtest::Image with = playWithRenderer("renderer-created", kCreate);
  const pngtest::Image hostDrawn = play("renderer-host", kCreate);
  ASSERT_GT(with.width, 0);
  ASSERT_EQ(with.width, without.width);
  ASSERT_EQ(with.height, without.height);
  int changed = 0;  // the model, grey too
  for (int y = 0; y < with.height; ++y)
    for (int x = 0; x < with.width; ++x)
      for (int k = 0; k < 3; ++k)
        if (std::abs(int(with.atWindow(x, y)[k]) - int(without.atWindow(x, y)[k])) > 40) {
          ++changed;
          break;
        }
  EXPECT_GT(changed, 5000) << "the model is drawn";
  const int hostSquares = playfield(hostDrawn).pixels;
  EXPECT_GT(hostSquares, 20000);
  EXPECT_LT(playfield(without).pixels, hostSquares / 10);
  EXPECT_LT(playfield(with).pixels, hostSquares / 10) << "drawn by the host's fixed function after the model";
}

}  // namespace
