#pragma once
// The cabinet preview: a small line drawing of the physical set-up (cabinet or desktop display,
// glass, table, head, camera, the three setup points) built on the processor in table units and
// drawn flat, seen from one of three directions with a short transition between them.
#include <cstdint>

#include "hud/hud_overlay.h"

namespace hud {

struct PreviewVec {
  double x = 0, y = 0, z = 0;
};

struct PreviewScene {
  static constexpr int kMaxFaces = 64;
  static constexpr int kMaxEdges = 96;
  static constexpr int kMaxSpheres = 8;
  static constexpr int kMaxDims = 4;
  struct Face { PreviewVec p[3]; uint8_t rgba[4]; };
  struct Edge { PreviewVec p[2]; uint8_t rgba[4]; };
  struct Sphere { PreviewVec c; double radius; double spinDeg; bool spins; uint8_t rgba[4]; };
  Face faces[kMaxFaces];
  Edge edges[kMaxEdges];
  Sphere spheres[kMaxSpheres];
  Edge dims[kMaxDims];
  int faceCount = 0, edgeCount = 0, sphereCount = 0, dimCount = 0;
  // The cabinet's placement (display centre and axes); a change restarts the view transition.
  double model[9] = {};
};

// What the preview shows, from the two characters of the preview code.
struct PreviewSelection {
  int view = 0;  // 0 side, 1 oblique, 2 front
  bool head = true, camera = true, threePoints = false, table = true;
  int dimension = -1;  // -1 none, 0 camera X, 1 camera Y, 2 camera Z
};
PreviewSelection previewSelection(char first, char second);
PreviewVec previewViewDirection(int view);

// The facts the scene is built from.
struct PreviewInputs {
  double tvSize = 42;
  int32_t cabMode = 0;  // 0 cabinet, 1 desktop
  double shiftY = 0, frontGlass = 0, rearGlass = 0, frontHeight = 42, rearHeight = 42;
  double tvAngle = 0;
  double camPos[3] = {};
  bool hasMarked = false;
  double marked[3] = {};
  bool hasEye = false;
  double eye[3] = {};
  TableGeometry table;
  uint32_t logicalWidth = 1024, logicalHeight = 768;
  uint32_t timerMs = 0;
};
PreviewInputs currentPreviewInputs(uint32_t timerMs);

// Builds the scene; false when there is nothing sound to draw (a cabinet whose slope |q| > 1, or a
// display without size).
bool buildPreviewScene(const PreviewInputs& in, const PreviewSelection& sel, PreviewScene& out);

// The view direction shown this frame: start x (1 - t) + target x t over 500 ms after a change.
struct PreviewViewState {
  PreviewVec displayed{1, 0, 0};
  PreviewVec start{1, 0, 0};
  PreviewVec target{1, 0, 0};
  uint32_t startMs = 0;
  bool moving = false;
  double model[9] = {};
};
PreviewViewState& previewViewState();
PreviewVec advancePreviewView(PreviewViewState& st, PreviewVec target, const double model[9],
                              uint32_t nowMs);

// Projection of the scene into the rectangle x 400-1040, y 100-630 of HUD space.
struct PreviewFit {
  double sx[3], sy[3];  // screen axes (look-at rows)
  double scale = 1;
  double offsetX = 0, offsetY = 0;
  void project(const PreviewVec& p, double& x, double& y) const;
};
PreviewFit fitPreview(const PreviewScene& scene, PreviewVec direction);

}  // namespace hud
