#pragma once
// The draw interception of the New Renderer: every glCallList of the host is classified, and a lit
// object is drawn from the captured geometry with one of the renderer's programs, chosen by the
// key of the mirrored texture state; the host's multi-pass ball is merged into one pass, lists
// that call lists are replayed, and the frame's draws are counted.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "render/render_contexts.h"
#include "render/render_developer_page.h"

namespace render {

struct DrawStatistics {
  int32_t drawCalls = 0;
  int32_t invisibleObjects = 0;
  int32_t vertexStructureChanges = 0;
  int32_t programChanges = 0;
};

struct RendererState {
  bool setUp = false;           // between the initialisation and the release
  bool glReady = false;         // the renderer's OpenGL entry points were found
  bool setupPending = false;    // started while the backbox's context was current
  int32_t activeValue = 0;      // New Renderer state copied at the context's creation
  bool drawingFlag = false;
  uint32_t arrayBuffer = 0, elementBuffer = 0;
  uint64_t uploadedIndices = 0;     // what the element buffer holds: a range past it is not drawn
  const void* glContext = nullptr;  // the context the buffers and programs were made in
  uint32_t compilingList = 0;

  // Binding caches.
  uint32_t currentProgram = 0;
  uint32_t boundVertexArray = 0;
  int32_t cachedLocations[4] = {-1, -1, -1, -1};  // vertex, texture, normal, tangent

  // Frame bookkeeping.
  int32_t statsFrame = -2;
  DrawStatistics counting, published;
  int32_t lightFrame = -2;
  float lightView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float lightEye[8][3] = {};
  int32_t previousStencilFunc = 0;

  // Ball recogniser and merging.
  float ballTranslation[3] = {};
  float ballView[16] = {};  // the GL modelview before the ball's matrix (saved view included)
  float ballBase[16] = {};  // the same as the modelview mirror held it
  uint32_t lastBallList = 0;
  bool ballPending = false, ballCaptured = false;
  // The last ball's passes ended in the dirt pass: only then are its passes held back for one
  // merged draw (a ball drawn in one or two passes is drawn as it comes).
  bool ballMergeSeen = false;
  bool ballWaiting = false;  // passes of the ball are held back until its dirt pass
  uint32_t roomTexture = 0, playfieldTexture = 0, dirtTexture = 0;
  int32_t ballFrame = -2;
  int32_t ballsThisFrame = 0;
  double ballAlong = 1.0, ballAcross = 0.0;

  // Per host program: location of ZAX_FrontMaterial_diffuse (-1 absent).
  std::unordered_map<uint32_t, int32_t> hostProgramUniform;
};

RendererState& rendererState();

// --- Operations offered to the rest of the system ---
void initialiseRenderer();     // the one-time initialisation after a context is created
void releaseRenderer();        // context deletion
void resetCapturedData();      // every context's data emptied (tests, unload)
// The host's context life cycle (after the real calls): per-context capture and catalogue.
void rendererContextCreated(void* context);
void rendererContextCurrent(void* context);
void rendererContextDeleted(void* context);
// wglMakeCurrent, before the real call: the host's bindings back in the context it leaves.
void rendererContextLeaving();
void resetRendererFrameData();  // a play session's start: ball, trails, renderer-active value
void endOfFrame();             // after the real SwapBuffers: the drawing flag
void frameReset();             // start of the end of frame: per-frame flags, current program
void frameStep();              // the renderer's per-frame step inside the main window's swap
void unbindProgram();          // program 0, the current one forgotten
// The host's program and its vertex array (with its element buffer) back in OpenGL, where the
// renderer's draws left its own: called where the host next depends on them (its glBegin, its
// array pointers, glDrawArrays, a list the host's own drawing runs), so a run of the renderer's
// draws pays nothing.
void restoreHostBindings();
// Someone else (the rendering engine) bound programs and vertex arrays: the host's are bound again
// and the caches start over.
void forgetRendererBindings();
bool isSetUp();
bool newRendererRunning();     // set up and active for the context
// The renderer draws this frame with settings of the current layout, so its own post-processing
// stage (the draw shaders' qivPP) replaces the full-screen one.
bool rendererPostProcesses();
int glslProgramChanges();
const DrawStatistics& statistics();
// The light settings changed (a reset recomputed them).
void refreshToneMap();
// glLightfv seen by the camera: light positions in eye space.
void lightChanged(uint32_t light, uint32_t pname, const float* params);

// Ball recogniser steps seen by the camera's hooks.
void ballMultMatrix(const float* m);
void ballTranslate(float x, float y, float z);
void ballReset();

// glCallList of the host. True when what remains is the host's own call of `list`, which the
// caller makes last: after the driver's deep call returns, no frame of ours is left to return
// through (each one a mispredicted return once the driver's calls have filled the return stack).
bool callList(uint32_t list);

}  // namespace render
