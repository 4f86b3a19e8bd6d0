#pragma once
// The read of a window's back buffer for the snapshots (OpenGL 1.1, not intercepted).

namespace render {

// Reads the current context's back buffer (0, 0, w, h) as 8-bit BGR, bottom row first, rows
// packed without padding, into `out` (w * h * 3 bytes).
void readBackBufferBgr(int w, int h, unsigned char* out);

}  // namespace render
