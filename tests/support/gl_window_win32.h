#pragma once
// An OpenGL window for tests that run the module's hooks inside the test process (Windows build).
#include <windows.h>

namespace wintest {

struct GlWindow {
  HWND hwnd = nullptr;
  HDC dc = nullptr;
  HGLRC rc = nullptr;
};

inline LRESULT CALLBACK plainWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// A hidden window whose client area is width x height, with a double-buffered RGBA pixel format
// (24-bit colour and depth, 8-bit stencil). ChoosePixelFormat is the module's interception while
// the module is attached: the host settings and the settings files are read there. With
// createContext, also an OpenGL context (not made current).
inline GlWindow makeGlWindow(const char* cls, const char* title, int width, int height, bool createContext = true) {
  WNDCLASSA wc{};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = plainWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = cls;
  RegisterClassA(&wc);
  RECT r{0, 0, width, height};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  GlWindow win;
  win.hwnd = CreateWindowA(cls, title, WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left, r.bottom - r.top, nullptr,
                           nullptr, wc.hInstance, nullptr);
  win.dc = GetDC(win.hwnd);
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 24;
  pfd.cDepthBits = 24;
  pfd.cStencilBits = 8;
  SetPixelFormat(win.dc, ChoosePixelFormat(win.dc, &pfd), &pfd);
  if (createContext) win.rc = wglCreateContext(win.dc);
  return win;
}

}  // namespace wintest
