/*
 * Builds and draws a row of flat, lit, textured tiles that set textures with materials beside the
 * same pixels without. prepareMaterialScene makes the pixel data in memory, hands each tile's
 * texture and mesh to the host's callbacks and keeps the returned ids, then loads the extra maps
 * under their names alone. drawMaterialScene binds each tile's texture and calls its list,
 * optionally tracing it. The callbacks are kept in g_calls, so prepareMaterialScene must run
 * before drawMaterialScene.
 */
#include "standin_material_scene.h"

#include <cstdio>

namespace standin {
namespace {

// Copy of the callbacks given to prepareMaterialScene; drawMaterialScene uses its activeTexture
// and trace from here.
SceneCalls g_calls;

struct Tile {
  const char* name;
  float x, z;
  const char* texture;  // the image name the host's loader gives it
  const char* key;
  const char* program;
  // Filled in by prepareMaterialScene; both stay 0 until it runs.
  GLuint tex = 0, list = 0;
};

Tile g_tiles[] = {
    {"bumps-line", -285, -200, "Panel", "7fffffff", "TN_noh"},
    {"bumps-name", -95, -200, "Rough-ColorMap-[2|0.5|40]", "7fffffff", "TNSH"},
    {"flat", 95, -200, "Plain", "01000001", "Tex"},
    {"sky-ll", -190, 150, "SceneSky", "01000201", "LL"},
    {"sky-uv", 95, 150, "SceneSkyUV", "01000001", "Tex"},
};

constexpr float kHalf = 70.0f, kY = 4.0f;
constexpr int kCells = 8;

std::vector<std::uint8_t> bumps() {
  return makePixels(kBumpTexels, kBumpTexels, 4, [](int x, int y, std::uint8_t* o) {
    // Columns alternate in bands of kBumpBand: with 8, columns 0-7 keep the flat normal, 8-15
    // lean, and so on; every row is the same.
    const bool leaning = (x / kBumpBand) & 1;
    // (-0.8, 0, 0.6) leans towards -u; (0, 0, 1) is the surface's own normal.
    o[0] = std::uint8_t(leaning ? 25 : 128);
    o[1] = 128;
    o[2] = std::uint8_t(leaning ? 204 : 255);
    o[3] = std::uint8_t(leaning ? 96 : 255);  // height, for the parallax of "Rough"
    (void)y;
  });
}

}  // namespace

void prepareMaterialScene(const SceneCalls& calls) {
  g_calls = calls;
  const std::vector<std::uint8_t> grey =
      makePixels(kBumpTexels, kBumpTexels, 3, [](int, int, std::uint8_t* o) { o[0] = o[1] = o[2] = 200; });
  const std::vector<std::uint8_t> sky = makePixels(64, 64, 3, [](int, int y, std::uint8_t* o) {
    const std::uint8_t* c = y < 32 ? kSkyUpper : kSkyLower;
    o[0] = c[0], o[1] = c[1], o[2] = c[2];
  });
  const std::vector<std::uint8_t> normals = bumps();
  const std::vector<std::uint8_t> white =
      makePixels(16, 16, 3, [](int, int, std::uint8_t* o) { o[0] = o[1] = o[2] = 255; });
  for (Tile& t : g_tiles) {
    // Only the two sky tiles' texture names start with 'S', so they get the two-colour sky pixels
    // and every other tile the flat grey.
    const bool isSky = t.texture[0] == 'S';
    t.tex = calls.loadTexture(t.texture, 64, 64, GL_RGB, isSky ? sky.data() : grey.data(), false);
    t.list = calls.compileObject(t.name, tileMesh(t.x, kY, t.z, kHalf, kHalf, kCells), GL_TRIANGLES);
  }
  // The maps: named for "Rough", and the one the script's lines give "Panel".
  calls.loadTexture("Rough-NormalMap", kBumpTexels, kBumpTexels, GL_RGBA, normals.data(), false);
  calls.loadTexture("Rough-SpecularMap", 16, 16, GL_RGB, white.data(), false);
  calls.loadTexture("PanelBumps", kBumpTexels, kBumpTexels, GL_RGBA, normals.data(), false);
}

void drawMaterialScene(bool traceObjects) {
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_LIGHT2);
  g_calls.activeTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  // Modulate with a white colour, so the lit colour scales the texture; texture generation is off
  // so the meshes' own coordinates are used.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  for (const Tile& t : g_tiles) {
    glBindTexture(GL_TEXTURE_2D, t.tex);
    glColor4f(1, 1, 1, 1);
    // Each tile is traced whole, then as two squares of half its extent centred kHalf/2 before and
    // after its centre along z: "flat" at z -200 gives -235 and -165.
    if (traceObjects) {
      traceObject(g_calls.trace, t.name, t.list, t.key, t.program, t.x, kY, t.z, kHalf, false);
      // The halves of the tile where its texture's v is below and above 0.5.
      char half[64];
      std::snprintf(half, sizeof half, "%s-v0", t.name);
      traceObject(g_calls.trace, half, t.list, t.key, t.program, t.x, kY, t.z - kHalf / 2, kHalf / 2, false);
      std::snprintf(half, sizeof half, "%s-v1", t.name);
      traceObject(g_calls.trace, half, t.list, t.key, t.program, t.x, kY, t.z + kHalf / 2, kHalf / 2, false);
    }
    glCallList(t.list);
  }
  // Leaves texturing off for whatever is drawn next.
  glDisable(GL_TEXTURE_2D);
}

}  // namespace standin
