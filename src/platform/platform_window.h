#pragma once
// The size of the window a device context draws into.

namespace platform {

// The client area of the window behind the device context (an HDC), in pixels. False when there
// is none (natively always: callers keep their own size then).
bool windowClientSize(void* dc, int& width, int& height);

}  // namespace platform
