#pragma once
// The host's frame as the module follows it: the end of each window's frame inside its
// SwapBuffers, and the host's calls inside a frame that concern more than the camera.
#include <cstdint>

#include "platform/platform_gl.h"

namespace host {

// The end of a window's frame, once the system is initialised: the main window's overlay, menu
// and keys, the renderer's step, the camera images and the stereo output, then the swap.
void EndOfFrame(void* dc);

// glMultMatrixf of the host: it draws a 3D scene; the camera records the matrix.
void OnMultMatrixf(const float* m);

// After another window's swap the main window's context is current again and its depth buffer is
// to be cleared. The clear waits for the host's next drawing call in that context (glBegin,
// glCallList, glCallLists, glDrawArrays, glDrawElements, glClear): a clear of the host's own that takes the depth
// buffer makes it unnecessary. (Issued at once, a CPU rasteriser paid it as a whole pass over the
// depth buffer as soon as the host switched to another window's context.)
void BeforeHostDraws();
// glClear of the host: a pending clear of the main window's depth buffer goes first, or with the
// host's own when that takes the depth buffer.
void OnClearPending(uint32_t mask);
// Nothing is pending for a context being deleted.
void ForgetPendingClear(void* rc);
void OnBegin(uint32_t mode);
// glCallList of the host up to its own call: true when that call is still to be made.
bool BeforeCallList(uint32_t list);
// glCallList of the host, its own call made last. Inline, so the Win32 hook ends in a jump to the
// driver: when the driver's deep call returns, no frame of ours is left between it and the host.
inline void OnCallList(uint32_t list) {
  if (BeforeCallList(list)) platform::real().glCallList(list);
}
void OnDrawArrays(uint32_t mode, int32_t first, int32_t count);
// The rendering engine's own indexed draws (the models, the progress screen's text) pass on.
void OnDrawElements(uint32_t mode, int32_t count, uint32_t type, const void* indices);

// glCallLists of the host: its "Fps: " line, while the renderer is set up, gets the filter
// stage's status text appended.
void OnCallLists(int32_t n, uint32_t type, const void* lists);

}  // namespace host
