#pragma once
// What the camera's OpenGL hook bodies tell the renderer in the middle of their own work: the
// ball recogniser's steps, the program unbinding before a projection, and the light changes. The
// renderer sits above the camera and itself calls these hook bodies for the matrices it replays,
// so they stay here and reach it through this table. Each stays null, and its call is skipped,
// until the module's assembly fills it.
#include <cstdint>

namespace camera {

struct RendererEntries {
  void (*ballMultMatrix)(const float* m) = nullptr;  // ball recogniser step at a matrix multiply
  void (*ballTranslate)(float x, float y, float z) = nullptr;
  void (*ballReset)() = nullptr;                     // ball recogniser to idle at glScalef
  void (*unbindProgram)() = nullptr;                 // bind program 0, forget the current program
  void (*lightChanged)(uint32_t light, uint32_t pname, const float* params) = nullptr;
  void (*refreshToneMap)() = nullptr;
};
RendererEntries& rendererEntries();

}  // namespace camera
