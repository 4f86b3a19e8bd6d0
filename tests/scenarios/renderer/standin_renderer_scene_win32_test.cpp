// The stand-in simulator's renderer scene, by pixels. The host's half: every object the trace
// names is drawn where its rectangle says, the scene reaches every program of the renderer's key
// table that needs no material record, unlit objects keep their texture's colour and a fully
// transparent object leaves the background. The renderer's half: the same scene drawn by the
// host's fixed function (the module loaded, "Light System" 2) and by the New Renderer ("Light
// System" 3), both with neutral tone values, agree object by object; the "Grey" draw mode draws
// lit objects grey; the dot-matrix display keeps its colour while the renderer draws. The
// reflection pass is compared too: it shows that the renderer's draws honour the host's clip
// plane 0. The material scene: a table whose "'[ZAX]" lines name a normal map shows the bumps
// where the host's flat shading shows none, textures named with their normal and specular maps
// show them too, and a line that makes a texture a latitude-longitude map reaches that program.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "make_table_writer.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "standin_scene.h"
#include "standin_trace.h"
#include "support/host_run_win32.h"


namespace {

using wintest::quote;
using wintest::runWait;

using hostrun::kHost;
using hostrun::kLauncher;
using hostrun::kModuleDir;
using hostrun::kOut;

constexpr int kFrames = 12;  // the shot is taken two frames before the end; the renderer is set up
                             // from the fourth drawn frame on

struct Object {
  std::string name, key, program;
  unsigned list = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The objects as the last traced frame drew them.
std::vector<Object> objectsOf(const standin::Trace& t) {
  std::vector<Object> out;
  auto range = t.records.equal_range("object");
  for (auto it = range.first; it != range.second; ++it) {
    std::istringstream s(it->second);
    Object o;
    s >> o.name >> o.list >> o.key >> o.program >> o.x0 >> o.y0 >> o.x1 >> o.y1;
    EXPECT_TRUE(bool(s)) << "malformed object record: " << it->second;
    bool replaced = false;
    for (Object& seen : out)
      if (seen.name == o.name) seen = o, replaced = true;
    if (!replaced) out.push_back(o);
  }
  return out;
}

struct Mean {
  double c[3] = {0, 0, 0};
};

Mean meanColour(const pngtest::Image& img, const Object& o) {
  Mean m;
  int n = 0;
  for (int y = o.y0; y <= o.y1; ++y)
    for (int x = o.x0; x <= o.x1; ++x) {
      const std::uint8_t* p = img.atWindow(x, y);
      for (int k = 0; k < 3; ++k) m.c[k] += p[k];
      ++n;
    }
  for (double& v : m.c) v /= n ? n : 1;
  return m;
}

std::string str(const Mean& m) {
  char b[64];
  std::snprintf(b, sizeof b, "(%.1f, %.1f, %.1f)", m.c[0], m.c[1], m.c[2]);
  return b;
}

struct SceneRun {
  standin::Trace trace;
  pngtest::Image shot;
  std::vector<Object> objects;
  const Object* find(const std::string& name) const {
    for (const Object& o : objects)
      if (o.name == name) return &o;
    return nullptr;
  }
};

// Settings beside a private copy of the module: the renderer allowed globally, the given light
// system in all three profiles, neutral tone values, no specular light (the host's Blinn-Phong
// highlight and the renderer's Phong highlight differ in shape by design) and lights whose sum
// stays below 1 (the host clamps the lit colour, the renderer the light sum: they agree below 1).
// With trails: on for every table, red, the newest ghost fully opaque.
void writeSettings(const std::string& dir, int lightSystem, bool trails) {
  settings::setModuleFolder(dir.c_str());
  settings::setTableName("");
  settings::GlobalBlock g = settings::defaultGlobalBlock();
  g.newRendererState = 1;
  g.dontDrawInvisible = 1;
  g.fileRead = 1;
  if (trails) {
    g.trailsColors = 2;  // FF0000
    g.trailsLevel = 1.0;
  }
  FILE* f = std::fopen((dir + "\\Reality.dat").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(&g, sizeof g, 1, f), 1u);
  std::fclose(f);
  const double arcadeCamera[3] = {0, 500, 650};
  settings::SettingsBlock block;
  block.clear();
  for (int i = 0; i < 3; ++i) {
    settings::ProfileRecord& p = block.profile(i) = settings::newDefaultProfile(arcadeCamera, false);
    p.lightSystem = lightSystem;
    p.lightPos[0] = 0;
    p.lightPos[1] = 900;
    p.lightPos[2] = 400;
    p.lightDiffuse = 0.6;
    p.lightAmbient = 0.15;
    p.lightSpecular = 0;
    p.srcGamma = 1;
    p.srcSpecular = 1;
    p.outDiffuse = 1;
    p.outSpecular = 1;
    p.specularColor = 1;
    p.ppBrightness = 0;
    p.ppContrast = 1;
    p.ppGamma = 1;
    p.ppSaturation = 1;
    p.trailsState = trails ? 2 : 0;
  }
  ASSERT_TRUE(settings::saveSettingsBlock(block, "default"));
}

// lightSystem < 0: the host alone. Otherwise the module from a folder of its own with the
// settings above.
void runScene(const std::string& name, int lightSystem, const std::string& hostArgs, SceneRun* out,
              const std::string& keys = std::string(), int frames = kFrames, const char* scene = "renderer",
              bool trails = false) {
  const std::string dir = kOut + "\\scene-" + name;
  CreateDirectoryA(kOut.c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string png = dir + "\\shot.png", trace = dir + "\\trace.txt";
  DeleteFileA(png.c_str());
  DeleteFileA(trace.c_str());
  std::string cmd = quote(kHost) + " --registry-scope scene-" + name + " --reg-reset --scene " + scene + " --dmd" +
                    " --frames " + std::to_string(frames) + " --shot " + std::to_string(frames - 2) + ":" +
                    quote(png) + " --trace " + quote(trace) + " " + hostArgs + keys;
  if (lightSystem < 0) {
    cmd += " --expect-no-module ZAX.dll";
  } else {
    // Every file a run leaves (settings, the table-less ".cfg", calibration) goes, so each run
    // starts from the settings written here.
    WIN32_FIND_DATAA fd;
    HANDLE found = FindFirstFileA((dir + "\\*").c_str(), &fd);
    for (bool more = found != INVALID_HANDLE_VALUE; more; more = FindNextFileA(found, &fd) != 0)
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && std::string(fd.cFileName) != "shot.png")
        DeleteFileA((dir + "\\" + fd.cFileName).c_str());
    if (found != INVALID_HANDLE_VALUE) FindClose(found);
    const std::string dll = dir + "\\ZAX.dll";
    ASSERT_TRUE(hostrun::installModule(dll));
    writeSettings(dir, lightSystem, trails);
    if (::testing::Test::HasFatalFailure()) return;
    cmd = quote(kLauncher) + " --dll " + quote(dll) + " " + cmd + " --expect-module ZAX.dll";
  }
  ASSERT_EQ(runWait(cmd), 0) << cmd;
  std::string error;
  ASSERT_TRUE(standin::readTrace(trace, &out->trace, &error)) << error;
  out->shot = hostrun::loadShot(png);
  ASSERT_GT(out->shot.width, 0);
  out->objects = objectsOf(out->trace);
  ASSERT_FALSE(out->objects.empty()) << "no object records in " << trace;
}

// ---------------------------------------------------------------- the host's half

TEST(RendererScene, DrawsEveryObjectWhereItsTraceSaysAndReachesEveryProgramWithoutMaterial) {
  // RotateDegrees 2 (a half turn of the picture) lets a renderer merge the ball's passes; with 0 no
  // pass is merged, and the single-pass balls reach the other ball programs.
  SceneRun merged, single;
  runScene("host-merged", -1, "--reg RotateDegrees=2", &merged);
  if (HasFatalFailure()) return;
  runScene("host-single", -1, "--reg RotateDegrees=0 --ball-variants", &single);
  if (HasFatalFailure()) return;

  std::set<std::string> programs;
  for (const SceneRun* r : {&merged, &single})
    for (const Object& o : r->objects) programs.insert(o.program);
  for (const char* p : {"Plain", "Tex", "Tex2", "_Tex", "TexTex", "Tex_Tex", "BallDirt", "BallRefClean", "BallClean",
                        "BallRefDirt", "fixed", "invisible"})
    EXPECT_EQ(programs.count(p), 1u) << "no object of the scene reaches " << p;
  EXPECT_TRUE(merged.trace.has("swap", "backbox 1")) << "the backbox window is drawn too";

  const std::uint8_t* bg = standin::kClearColour;
  for (const SceneRun* r : {&merged, &single})
    for (const Object& o : r->objects) {
      SCOPED_TRACE(o.name);
      ASSERT_TRUE(o.x0 >= 0 && o.y0 >= 0 && o.x1 < r->shot.width && o.y1 < r->shot.height);
      EXPECT_GE(o.x1 - o.x0, 4);
      EXPECT_GE(o.y1 - o.y0, 4);
      const Mean m = meanColour(r->shot, o);
      const double fromBackground =
          std::fabs(m.c[0] - bg[0]) + std::fabs(m.c[1] - bg[1]) + std::fabs(m.c[2] - bg[2]);
      if (o.program == "invisible")
        EXPECT_LT(fromBackground, 4.0) << "a fully transparent object shows " << str(m);
      else
        EXPECT_GT(fromBackground, 30.0) << "the object is not drawn there: " << str(m);
    }

  // Unlit: the texture's own colour, whatever the lights: green 200 and blue 60 in every texel.
  const Object* unlit = merged.find("unlit");
  ASSERT_NE(unlit, nullptr);
  for (int y = unlit->y0; y <= unlit->y1; ++y)
    for (int x = unlit->x0; x <= unlit->x1; ++x) {
      const std::uint8_t* p = merged.shot.atWindow(x, y);
      ASSERT_TRUE(std::abs(p[1] - 200) <= 2 && std::abs(p[2] - 60) <= 2)
          << "unlit pixel " << x << "," << y << " is (" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << ")";
    }
}

// A caller that is not the texture loader: its names array starts a page below which nothing is
// readable (reserved only, or committed without access). The module looks for the loader's image
// name below the array; that look must not fault inside the host.
TEST(RendererScene, TexturesGeneratedWithNothingReadableBelowTheNamesDoNotFault) {
  SceneRun r;
  runScene("page-start", 3, "--textures-at-page-start --no-backbox", &r);
  if (HasFatalFailure()) return;
  int seen = 0;
  auto range = r.trace.records.equal_range("texture");
  for (auto it = range.first; it != range.second; ++it) seen += it->second.find(" page-start ") != std::string::npos;
  EXPECT_EQ(seen, 2);
  EXPECT_TRUE(r.trace.ended);
}

// ---------------------------------------------------------------- the renderer's half

// Mean colour tolerance per object, in 8-bit levels per channel, fixed function against renderer:
// the host lights per vertex and interpolates, the renderer lights per pixel. The tiles are 8 x 8
// cells and the lights are at least 150 units away, so the lighting over one cell is close to
// linear and Gouraud and per-pixel shading differ by well under 2 % over a tile; add one level of
// rounding in each picture and the texture filtering, which is the same in both. Sphere- and
// reflection-mapped coordinates are generated per vertex by the host and per pixel by the
// renderer: on a flat 8 x 8 tile the difference in the looked-up mean colour stays under 4 %.
// The ball: the renderer draws the three passes in one and lights it once, where the host lights
// each pass and blends them (the playfield reflection added at 0.35 of its colour over the room
// reflection kept at the pass's alpha 0.6, then the dirt factor multiplied in), so only the
// overall level is held, to a wide tolerance. Measured on a trial merge of the renderer: every tile
// within 0.1 level of the host's, the ball 22.4 levels darker in red.
struct Comparison {
  const char* object;
  double tolerance;
};
constexpr Comparison kComparisons[] = {
    {"plain", 6},   {"tex", 6},   {"tex2", 6},          {"textex", 6},           {"group", 6},
    {"add-sphere", 10}, {"tex-add-sphere", 10}, {"tex-add-reflect", 10}, {"reflection", 10},
    {"mirror", 6},      {"ball", 30},
};

class RendererPixels : public ::testing::Test {
 protected:
  void SetUp() override {
  }
};

TEST_F(RendererPixels, TheRendererDrawsEachObjectAsTheHostsFixedFunctionDoes) {
  SceneRun fixed, renderer;
  runScene("fixed", 2, "--reg RotateDegrees=2", &fixed);
  if (HasFatalFailure()) return;
  runScene("renderer", 3, "--reg RotateDegrees=2", &renderer);
  if (HasFatalFailure()) return;
  for (const Comparison& c : kComparisons) {
    SCOPED_TRACE(c.object);
    const Object* a = fixed.find(c.object);
    const Object* b = renderer.find(c.object);
    ASSERT_TRUE(a && b);
    const Mean ma = meanColour(fixed.shot, *a), mb = meanColour(renderer.shot, *b);
    for (int k = 0; k < 3; ++k)
      EXPECT_LE(std::fabs(ma.c[k] - mb.c[k]), c.tolerance) << "fixed " << str(ma) << ", renderer " << str(mb);
  }
  // Unlit objects stay the host's own draws; a fully transparent object is not drawn at all.
  for (const char* name : {"unlit", "invisible"}) {
    const Mean ma = meanColour(fixed.shot, *fixed.find(name)), mb = meanColour(renderer.shot, *renderer.find(name));
    for (int k = 0; k < 3; ++k) EXPECT_LE(std::fabs(ma.c[k] - mb.c[k]), 2.0) << name;
  }
  // The dot-matrix display, drawn with the host's program between the renderer's draws.
  int x, y;
  for (int c = 0; c < standin::kDmdColumns; c += 7) {
    if (!standin::dmdDotLit(c, 1)) continue;
    standin::dmdDotPixel(renderer.shot.width, renderer.shot.height, c, 1, &x, &y);
    const std::uint8_t* dot = renderer.shot.atWindow(x, y);
    for (int k = 0; k < 3; ++k)
      EXPECT_LE(std::abs(dot[k] - standin::kDmdColour[k] * standin::kDmdShading), 3.0) << "dot " << c;
  }
}

// On an unrotated screen nothing is merged: the renderer draws each of the host's ball passes. The
// room pass (sphere-mapped, key 41000101) is drawn as a textured object, not by the unknown key's
// red program. (Its dirt pass's GL_BLEND environment has no key of its own and is drawn modulated:
// darker than the host's, so only the colour is held here.)
TEST_F(RendererPixels, TheBallOnAnUnrotatedScreenIsNotDrawnByTheUnknownProgram) {
  SceneRun renderer;
  runScene("ball-renderer", 3, "--reg RotateDegrees=0", &renderer);
  if (HasFatalFailure()) return;
  const Object* b = renderer.find("ball");
  ASSERT_TRUE(b);
  const Mean mb = meanColour(renderer.shot, *b);
  EXPECT_LT(mb.c[0] - (mb.c[1] + mb.c[2]) / 2, 40.0) << "the unknown program's red: " << str(mb);
}

// A moving ball leaves a trail: the scene's ball swings between two places every frame, so the
// ghost of the previous frame stands where the ball is not. Red trails at full opacity make that
// place red; without trails it shows what lies there.
TEST_F(RendererPixels, AMovingBallLeavesATrailInTheTrailColour) {
  SceneRun off, on;
  const std::string args = "--reg RotateDegrees=2 --ball-sway 120 --no-backbox";
  runScene("trails-off", 3, args, &off);
  if (HasFatalFailure()) return;
  runScene("trails-on", 3, args, &on, std::string(), kFrames, "renderer", true);
  if (HasFatalFailure()) return;
  const Object* awayOff = off.find("ball-away");
  const Object* awayOn = on.find("ball-away");
  ASSERT_TRUE(awayOff && awayOn);
  const Mean without = meanColour(off.shot, *awayOff), with = meanColour(on.shot, *awayOn);
  EXPECT_GT(with.c[0] - without.c[0], 30.0) << "no trail: " << str(without) << " against " << str(with);
  EXPECT_GT(with.c[0], with.c[1] + 30.0) << "the trail is not red: " << str(with);
}

// "Draw mode" is not stored: the menu sets it. In the host's arcade mode the menu ("Q") opens as
// the basic menu; Options > "Menu type" makes it the advanced menu, Config > "DEV options" holds
// "Draw mode" below the nine material rows; Right chooses "grey", "Q" closes the menu.
std::string greyDrawModeKeys(int* lastFrame) {
  std::vector<const char*> keys = {"Q"};
  auto repeat = [&keys](int n, const char* k) { keys.insert(keys.end(), n, k); };
  repeat(12, "DOWN");
  keys.insert(keys.end(), {"RETURN", "DOWN", "RIGHT"});
  repeat(5, "DOWN");
  keys.push_back("RETURN");
  repeat(10, "DOWN");
  keys.push_back("RETURN");
  repeat(9, "DOWN");
  keys.insert(keys.end(), {"RIGHT", "Q"});
  std::string args;
  int frame = 8;
  for (const char* k : keys) {
    args += " --key " + std::to_string(frame) + ":" + k;
    frame += 2;
  }
  *lastFrame = frame;
  return args;
}

TEST_F(RendererPixels, GreyDrawModeDrawsLitObjectsGrey) {
  SceneRun grey;
  int lastKey = 0;
  const std::string keys = greyDrawModeKeys(&lastKey);
  runScene("grey", 3, "/play --editor-window --reg ArcadeMode=1 --no-backbox", &grey, keys, lastKey + 8);
  if (HasFatalFailure()) return;
  for (const char* name : {"plain", "tex", "tex2", "textex", "tex-add-sphere"}) {
    const Mean m = meanColour(grey.shot, *grey.find(name));
    EXPECT_LE(std::fabs(m.c[0] - m.c[1]) + std::fabs(m.c[1] - m.c[2]), 6.0) << name << " is " << str(m);
  }
  const Mean unlit = meanColour(grey.shot, *grey.find("unlit"));
  EXPECT_GT(unlit.c[1] - unlit.c[2], 100.0) << "the unlit object keeps its colour: " << str(unlit);
}

// ---------------------------------------------------------------- materials

// The largest change of the mean green between columns three pixels apart across an object: the
// edges of the normal map's bands, where the renderer draws them; a few levels of the light's
// gradient on a flat surface.
double largestStep(const pngtest::Image& img, const Object& o) {
  std::vector<double> column;
  for (int x = o.x0; x <= o.x1; ++x) {
    double sum = 0;
    for (int y = o.y0; y <= o.y1; ++y) sum += img.atWindow(x, y)[1];
    column.push_back(sum / (o.y1 - o.y0 + 1));
  }
  double largest = 0;
  for (size_t i = 3; i < column.size(); ++i) largest = std::fmax(largest, std::fabs(column[i] - column[i - 3]));
  return largest;
}

class MaterialPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryA(kOut.c_str(), nullptr);
    table_ = kOut + "\\materials.fpt";
    ASSERT_EQ(maketable::writeTable(maketable::materialTable(), table_), "");
  }
  void run(const std::string& name, int lightSystem, SceneRun* out) {
    runScene(name, lightSystem, "--no-backbox --table " + quote(table_), out, std::string(), kFrames, "materials");
  }
  std::string table_;
};

TEST_F(MaterialPixels, NormalMapsNamedByLinesOrByNamesShowTheirBumpsWhereFlatShadingShowsNone) {
  SceneRun fixed, renderer;
  run("materials-fixed", 2, &fixed);
  if (HasFatalFailure()) return;
  run("materials-renderer", 3, &renderer);
  if (HasFatalFailure()) return;
  for (const char* name : {"bumps-line", "bumps-name", "flat"}) {
    SCOPED_TRACE(name);
    const Object* f = fixed.find(name);
    const Object* r = renderer.find(name);
    ASSERT_TRUE(f && r);
    EXPECT_LT(largestStep(fixed.shot, *f), 4.0) << "the host's shading is flat";
    if (std::string(name) == "flat")
      EXPECT_LT(largestStep(renderer.shot, *r), 4.0) << "a texture without a material stays flat";
    else
      EXPECT_GT(largestStep(renderer.shot, *r), 15.0) << "the normal map's bands show";
  }
}

TEST_F(MaterialPixels, ALatlongLineMakesTheTextureAnEnvironmentMap) {
  SceneRun r;
  run("materials-latlong", 3, &r);
  if (HasFatalFailure()) return;
  const Object* llV0 = r.find("sky-ll-v0");
  const Object* llV1 = r.find("sky-ll-v1");
  const Object* uvV0 = r.find("sky-uv-v0");
  const Object* uvV1 = r.find("sky-uv-v1");
  ASSERT_TRUE(llV0 && llV1 && uvV0 && uvV1);
  // Without a material the texture lies on the tile: its upper rows (red) on one half, its lower
  // rows (blue) on the other.
  const Mean a = meanColour(r.shot, *uvV0), b = meanColour(r.shot, *uvV1);
  EXPECT_GT(a.c[0] - a.c[2], 60) << str(a);
  EXPECT_GT(b.c[2] - b.c[0], 60) << str(b);
  // As a latitude-longitude map it reflects the lower hemisphere (the tile faces up and the
  // reflected view points into it) on the whole tile: blue on both halves.
  const Mean c = meanColour(r.shot, *llV0), d = meanColour(r.shot, *llV1);
  EXPECT_GT(c.c[2] - c.c[0], 60) << str(c);
  EXPECT_GT(d.c[2] - d.c[0], 60) << str(d);
  for (int k = 0; k < 3; ++k) EXPECT_LE(std::fabs(c.c[k] - d.c[k]), 25.0) << str(c) << " " << str(d);
}

}  // namespace
