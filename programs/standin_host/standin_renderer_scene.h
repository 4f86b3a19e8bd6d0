#pragma once
// The renderer scene (--scene renderer): one object per way the host sets up its texture units and
// lights, each on its own tile, so a picture of it can be compared object by object between the
// host's fixed-function look and a renderer that replaces the host's lit draws. Everything is drawn
// as the host draws: display lists compiled once from interleaved 32-byte client arrays with one
// glDrawArrays each, textures named in the loader's buffer, texture environment and generation on
// units 0 to 2 through the glActiveTexture that wglGetProcAddress handed out, lights 0-7, the
// three-pass ball, a reflection pass with clip plane 0 and the stencil, and a list that calls two
// other lists.
//
// The lit-draws scene (--scene lit-draws --draws N) draws N small lit objects per frame, for the
// per-frame benchmark.
#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "standin_mesh.h"

namespace standin {

// What the scenes need from the host program.
struct SceneCalls {
  PFNGLACTIVETEXTUREPROC activeTexture = nullptr;
  // The host's texture loader (image name 552 bytes below the names array).
  GLuint (*loadTexture)(const char* imageName, int width, int height, GLenum format, const std::uint8_t* pixels,
                        bool mipmaps) = nullptr;
  // One display list from an interleaved array, one glDrawArrays.
  GLuint (*compileObject)(const char* what, const Mesh& mesh, GLenum mode) = nullptr;
  void (*trace)(const char* fmt, ...) = nullptr;
};

struct RendererSceneOptions {
  // The single-pass balls that reach the clean and reflection-only ball programs. They end the
  // host's three-pass ball sequence as the renderer follows it, so they are drawn only on request.
  bool ballVariants = false;
  // The host's RotateDegrees value: non-zero lets a renderer merge the three ball passes.
  unsigned rotateDegrees = 0;
  // The three-pass ball moves this far along z on odd frames and back on even ones.
  int ballSway = 0;
};

// Loads the scene's textures and compiles its lists; the lights' colours are set here. Needs the
// client arrays enabled.
void prepareRendererScene(const SceneCalls& calls, const RendererSceneOptions& options);
// Draws one frame of the scene after the host's projection, view and lights 0 and 1 are set (the
// modelview holds the view). With traceObjects every object writes its trace record (see
// standin_trace.h).
void drawRendererScene(int frame, bool traceObjects);

void prepareLitDraws(const SceneCalls& calls);

// A w x h picture of n bytes per texel, texel (x, y) written by f(x, y, texel).
template <typename F>
std::vector<std::uint8_t> makePixels(int w, int h, int n, F f) {
  std::vector<std::uint8_t> p(std::size_t(w) * h * n);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f(x, y, &p[(std::size_t(y) * w + x) * n]);
  return p;
}

// Flat square tile at height y: a grid of cells (so per-vertex and per-pixel lighting agree
// closely), normal up, texture coordinates 0..1 over the tile, or u over [u0, u1] across it.
Mesh tileMesh(float cx, float y, float cz, float halfX, float halfZ, int cells, float u0 = 0, float u1 = 1);
// Writes the trace record of an object: where it lies in the window, a rectangle around its
// projected centre that lies inside the object (reach = table units from the centre that stay on
// the object in x and in the second axis: z for flat tiles, y when upright), with the key and
// program a renderer following the host's state should choose.
using TraceFn = void (*)(const char* fmt, ...);
void traceObject(TraceFn trace, const char* name, GLuint list, const char* key, const char* program, float x, float y,
                 float z, float reach, bool upright);
// Draws `draws` lit objects; returns the number of OpenGL calls the host made for them.
long drawLitDraws(int draws);

}  // namespace standin
