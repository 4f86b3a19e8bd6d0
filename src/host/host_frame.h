#pragma once
// The host's frame as the module follows it: the end of each window's frame inside its
// SwapBuffers, and the host's calls inside a frame that concern more than the camera.
#include <cstdint>

namespace host {

// The end of a window's frame, once the system is initialised: the main window's overlay, menu
// and keys, the renderer's step, the camera images and the stereo output, then the swap.
void EndOfFrame(void* dc);

// glMultMatrixf of the host: it draws a 3D scene; the camera records the matrix.
void OnMultMatrixf(const float* m);

// glCallLists of the host: its "Fps: " line, while the renderer is set up, gets the filter
// stage's status text appended.
void OnCallLists(int32_t n, uint32_t type, const void* lists);

}  // namespace host
