// Interception of real Wine functions: the hook runs, the real pointer reaches the original, detach
// restores the bytes. Needs a display (Xvfb) for the window and OpenGL cases.

#include <windows.h>
#include <GL/gl.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "intercept/intercept.h"
#include "intercept/intercept_trampoline.h"
#include "support/interception_table.h"

namespace ic = intercept;
using Bytes = std::vector<uint8_t>;

namespace {

// The library is loaded but never freed, so the returned address stays valid for the rest of the
// test process.
void* exported(const char* dll, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(LoadLibraryA(dll), name));
}

// A copy of the first n bytes, so a function's start can be compared before and after a
// transaction.
Bytes bytesAt(const void* p, size_t n = 16) {
  const auto* b = static_cast<const uint8_t*>(p);
  return Bytes(b, b + n);
}

// The lookup takes no reference on the module, and if no module holds p the name stays empty.
std::string moduleOf(const void* p) {
  HMODULE module = nullptr;
  char name[MAX_PATH] = "";
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<const char*>(p), &module);
  if (module) GetModuleFileNameA(module, name, sizeof name);
  std::string s = name;
  const size_t slash = s.find_last_of('\\');
  // With no backslash, npos selects position 0 and the whole name is kept;
  // C:\windows\system32\WIN32U.DLL becomes win32u.dll after the lower-casing below.
  s = s.substr(slash == std::string::npos ? 0 : slash + 1);
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// real points at the variable holding the function to intercept; commit rewrites it to the way
// back into the original, and detach sets it back.
struct Hooking {
  void** real;
  void* hook;
};

// One begin, enlist, attach-or-detach, commit sequence over every row; the first failing row
// aborts the transaction and its error is returned without trying later rows.
long transact(std::initializer_list<Hooking> hooks, bool attach) {
  if (long e = ic::begin()) return e;
  ic::updateThread(GetCurrentThread());
  for (const Hooking& h : hooks) {
    if (long e = attach ? ic::attach(h.real, h.hook) : ic::detach(h.real, h.hook)) {
      ic::abort();
      return e;
    }
  }
  return ic::commit();
}

// ---- kernel32 CreateFileA: a forwarder into kernelbase -----------------------------------------

void* realCreateFileA = nullptr;
// What the hook last saw and how often it ran, so a test can tell whether a call passed through
// it.
std::string g_createFileName;
int g_createFileCalls = 0;

// Counts and records, then forwards every argument unchanged through realCreateFileA, which after
// attach leads to the original rather than back into this hook.
HANDLE WINAPI hookCreateFileA(const char* name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* sa,
                              DWORD disposition, DWORD flags, HANDLE templ) {
  ++g_createFileCalls;
  g_createFileName = name;
  return reinterpret_cast<decltype(&CreateFileA)>(realCreateFileA)(name, access, share, sa, disposition,
                                                                    flags, templ);
}

TEST(InterceptSystem, CreateFileAIsFollowedIntoKernelbase) {
  void* kernel32Fn = exported("kernel32.dll", "CreateFileA");
  void* kernelbaseFn = exported("kernelbase.dll", "CreateFileA");
  ASSERT_TRUE(kernel32Fn && kernelbaseFn);
  // kernel32's export: mov edi,edi; push ebp; mov ebp,esp; pop ebp; jmp [slot]
  ASSERT_EQ(bytesAt(kernel32Fn, 8), (Bytes{0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x5D, 0xFF, 0x25}));
  // findTarget follows the stub's jump, so the patch lands in kernelbase and the kernel32 bytes
  // stay as they were.
  EXPECT_EQ(ic::findTarget(kernel32Fn), kernelbaseFn);
  const Bytes stubBefore = bytesAt(kernel32Fn), targetBefore = bytesAt(kernelbaseFn);

  char path[MAX_PATH];
  GetTempPathA(MAX_PATH, path);
  std::strcat(path, "zax_intercept_test.txt");
  realCreateFileA = kernel32Fn;
  g_createFileCalls = 0;
  ASSERT_EQ(transact({{&realCreateFileA, reinterpret_cast<void*>(hookCreateFileA)}}, true), ic::kOk);
  // The stub is untouched while kernelbase's entry now starts with 0xE9, a relative jump to the
  // hook.
  EXPECT_EQ(bytesAt(kernel32Fn), stubBefore);
  EXPECT_EQ(bytesAt(kernelbaseFn, 1)[0], 0xE9);

  // The call through the kernel32 name runs hook then original: the file is created, removed again
  // at CloseHandle by the delete-on-close flag, and the count reaches 1.
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE) << "the original ran";
  CloseHandle(file);
  EXPECT_EQ(g_createFileCalls, 1);
  EXPECT_EQ(g_createFileName, path);
  // A caller that reaches kernelbase directly is intercepted too.
  file = reinterpret_cast<decltype(&CreateFileA)>(kernelbaseFn)("Z:\\no\\such\\file", GENERIC_READ, 0, nullptr,
                                                               OPEN_EXISTING, 0, nullptr);
  // Calling kernelbase's export directly still enters the hook, raising the count to 2, and the
  // original reports the missing directory.
  EXPECT_EQ(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(g_createFileCalls, 2);

  // Detach restores kernelbase's bytes and resets realCreateFileA to the kernel32 address it was
  // attached from; a later call leaves the count at 2.
  ASSERT_EQ(transact({{&realCreateFileA, reinterpret_cast<void*>(hookCreateFileA)}}, false), ic::kOk);
  EXPECT_EQ(realCreateFileA, kernel32Fn);
  EXPECT_EQ(bytesAt(kernelbaseFn), targetBefore);
  EXPECT_EQ(bytesAt(kernel32Fn), stubBefore);
  file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  CloseHandle(file);
  EXPECT_EQ(g_createFileCalls, 2);
}

// ---- user32 ShowWindow: an import thunk into win32u --------------------------------------------

void* realShowWindow = nullptr;
// -1 is no show command, so it marks that the hook has not run.
int g_showCommand = -1;

BOOL WINAPI hookShowWindow(HWND window, int command) {
  g_showCommand = command;
  return reinterpret_cast<decltype(&ShowWindow)>(realShowWindow)(window, command);
}

// A 64 x 64 popup of the STATIC class, owned by this executable, serves as the ShowWindow target
// and as the OpenGL drawing surface.
HWND makeWindow() {
  // A popup: hiding a managed window waits for a window manager that Xvfb does not have.
  return CreateWindowExA(0, "STATIC", "zax intercept test", WS_POPUP, 0, 0, 64, 64, nullptr,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
}

TEST(InterceptSystem, ShowWindowIsFollowedThroughItsImportThunk) {
  void* user32Fn = exported("user32.dll", "ShowWindow");
  // FF 25 is an indirect jump through an import slot, and the code it reaches is expected to lie
  // in win32u.dll.
  ASSERT_EQ(bytesAt(user32Fn, 2), (Bytes{0xFF, 0x25}));
  void* target = ic::findTarget(user32Fn);
  EXPECT_EQ(moduleOf(target), "win32u.dll");
  const Bytes targetBefore = bytesAt(target);
  HWND window = makeWindow();
  ASSERT_NE(window, nullptr);

  // Two rounds check that the same function can be attached and detached again, each round
  // restoring the target's bytes.
  for (int round = 0; round < 2; ++round) {
    realShowWindow = user32Fn;
    g_showCommand = -1;
    ASSERT_EQ(transact({{&realShowWindow, reinterpret_cast<void*>(hookShowWindow)}}, true), ic::kOk);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    EXPECT_EQ(g_showCommand, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(IsWindowVisible(window)) << "the original ran";
    ShowWindow(window, SW_HIDE);
    EXPECT_EQ(g_showCommand, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(window));
    ASSERT_EQ(transact({{&realShowWindow, reinterpret_cast<void*>(hookShowWindow)}}, false), ic::kOk);
    EXPECT_EQ(bytesAt(target), targetBefore);
    g_showCommand = -1;
    // After detach the hook must not see this call; the window is hidden again so the next round
    // starts hidden.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    EXPECT_EQ(g_showCommand, -1);
    ShowWindow(window, SW_HIDE);
  }
  DestroyWindow(window);
}

// ---- gdi32 and opengl32 -----------------------------------------------------------------------

void* realWglCreateContext = nullptr;
// Each hook counts into its own counter and forwards through its own real pointer; g_swapCalls is
// shared by the two swap tests.
void* realGlFrustum = nullptr;
void* realSwapBuffers = nullptr;
void* realWglSwapBuffers = nullptr;
int g_createContextCalls = 0, g_frustumCalls = 0, g_swapCalls = 0, g_wglSwapCalls = 0;

HGLRC WINAPI hookWglCreateContext(HDC dc) {
  ++g_createContextCalls;
  return reinterpret_cast<decltype(&wglCreateContext)>(realWglCreateContext)(dc);
}
void WINAPI hookGlFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  ++g_frustumCalls;
  reinterpret_cast<decltype(&glFrustum)>(realGlFrustum)(l, r, b, t, n, f);
}
BOOL WINAPI hookSwapBuffers(HDC dc) {
  ++g_swapCalls;
  return reinterpret_cast<decltype(&SwapBuffers)>(realSwapBuffers)(dc);
}
BOOL WINAPI hookWglSwapBuffers(HDC dc) {
  ++g_wglSwapCalls;
  return reinterpret_cast<BOOL(WINAPI*)(HDC)>(realWglSwapBuffers)(dc);
}

TEST(InterceptSystem, OpenGLAndGdiFunctions) {
  void* createFn = exported("opengl32.dll", "wglCreateContext");
  void* frustumFn = exported("opengl32.dll", "glFrustum");
  void* swapFn = exported("gdi32.dll", "SwapBuffers");
  const Bytes realign = {0x8D, 0x4C, 0x24, 0x04, 0x83, 0xE4, 0xF0, 0xFF, 0x71, 0xFC, 0x55};
  for (void* fn : {createFn, frustumFn, swapFn}) {
    EXPECT_EQ(bytesAt(fn, realign.size()), realign) << "stack-realigning prologue";
    // None of these starts with a stub, so findTarget returns the function itself and the patch
    // goes on its first bytes.
    EXPECT_EQ(ic::findTarget(fn), fn) << "no stub to follow";
  }
  const Bytes createBefore = bytesAt(createFn), frustumBefore = bytesAt(frustumFn), swapBefore = bytesAt(swapFn);

  HWND window = makeWindow();
  HDC dc = GetDC(window);
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 24;
  pfd.cDepthBits = 16;
  // The window's DC needs a double-buffered RGBA pixel format before wglCreateContext can make a
  // context for it.
  ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd));

  realWglCreateContext = createFn;
  realGlFrustum = frustumFn;
  realSwapBuffers = swapFn;
  const std::initializer_list<Hooking> hooks = {
      {&realWglCreateContext, reinterpret_cast<void*>(hookWglCreateContext)},
      {&realGlFrustum, reinterpret_cast<void*>(hookGlFrustum)},
      {&realSwapBuffers, reinterpret_cast<void*>(hookSwapBuffers)},
  };
  ASSERT_EQ(transact(hooks, true), ic::kOk);

  // The hooked call must both count and hand back a working context, which is made current so
  // glFrustum has one to act on.
  HGLRC context = wglCreateContext(dc);
  EXPECT_EQ(g_createContextCalls, 1);
  ASSERT_NE(context, nullptr) << "the original created a context";
  ASSERT_TRUE(wglMakeCurrent(dc, context));
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // For (-1,1,-2,2,1,10): m[0] = 2n/(r-l) = 2/2 = 1, m[5] = 2n/(t-b) = 2/4 = 0.5, m[11] = -1, so
  // the original built the matrix, not only the hook.
  glFrustum(-1, 1, -2, 2, 1, 10);
  EXPECT_EQ(g_frustumCalls, 1);
  GLfloat m[16];
  glGetFloatv(GL_PROJECTION_MATRIX, m);
  EXPECT_FLOAT_EQ(m[0], 1.0f) << "the original set the frustum";
  EXPECT_FLOAT_EQ(m[5], 0.5f);
  EXPECT_FLOAT_EQ(m[11], -1.0f);
  EXPECT_TRUE(SwapBuffers(dc));
  EXPECT_EQ(g_swapCalls, 1);

  // After detach the same calls bypass the hooks, so both counters stay at 1.
  ASSERT_EQ(transact(hooks, false), ic::kOk);
  EXPECT_EQ(bytesAt(createFn), createBefore);
  EXPECT_EQ(bytesAt(frustumFn), frustumBefore);
  EXPECT_EQ(bytesAt(swapFn), swapBefore);
  glFrustum(-1, 1, -1, 1, 1, 10);
  SwapBuffers(dc);
  EXPECT_EQ(g_frustumCalls, 1);
  EXPECT_EQ(g_swapCalls, 1);

  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(context);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

// The library's header warns about this: gdi32's SwapBuffers goes through opengl32's wglSwapBuffers.
TEST(InterceptSystem, GdiSwapBuffersReachesWglSwapBuffers) {
  HWND window = makeWindow();
  HDC dc = GetDC(window);
  realSwapBuffers = exported("gdi32.dll", "SwapBuffers");
  realWglSwapBuffers = exported("opengl32.dll", "wglSwapBuffers");
  // Reset here because the previous test also counts into g_swapCalls.
  g_swapCalls = g_wglSwapCalls = 0;
  const std::initializer_list<Hooking> hooks = {
      {&realSwapBuffers, reinterpret_cast<void*>(hookSwapBuffers)},
      {&realWglSwapBuffers, reinterpret_cast<void*>(hookWglSwapBuffers)},
  };
  ASSERT_EQ(transact(hooks, true), ic::kOk);
  // One gdi32 call counts once in each hook, so gdi32's code reaches wglSwapBuffers and a swap is
  // seen by both hooks.
  SwapBuffers(dc);
  EXPECT_EQ(g_swapCalls, 1);
  EXPECT_EQ(g_wglSwapCalls, 1);
  ASSERT_EQ(transact(hooks, false), ic::kOk);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

// ---- ole32 CoCreateInstance: an export forwarded to combase by the loader -----------------------

void* realCoCreateInstance = nullptr;
CLSID g_createdClass{};
int g_coCreateCalls = 0;

HRESULT WINAPI hookCoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out) {
  ++g_coCreateCalls;
  g_createdClass = clsid;
  return reinterpret_cast<decltype(&CoCreateInstance)>(realCoCreateInstance)(clsid, outer, context, iid, out);
}

TEST(InterceptSystem, CoCreateInstance) {
  // COM is initialised on this thread for CoCreateInstance, and CoUninitialize at the end balances
  // it.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  void* fn = exported("ole32.dll", "CoCreateInstance");
  // The address ole32 exports already lies in combase.dll, so the bytes saved are those at
  // findTarget's result.
  EXPECT_EQ(moduleOf(fn), "combase.dll");
  const Bytes before = bytesAt(ic::findTarget(fn));
  realCoCreateInstance = fn;
  ASSERT_EQ(transact({{&realCoCreateInstance, reinterpret_cast<void*>(hookCoCreateInstance)}}, true), ic::kOk);
  // The test expects this made-up class id to be unregistered, so the original fails while the
  // hook still sees the exact CLSID.
  const CLSID unknown = {0x2ed7a3ff, 0x1234, 0x4321, {1, 2, 3, 4, 5, 6, 7, 8}};
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(g_coCreateCalls, 1);
  EXPECT_TRUE(IsEqualCLSID(g_createdClass, unknown));
  ASSERT_EQ(transact({{&realCoCreateInstance, reinterpret_cast<void*>(hookCoCreateInstance)}}, false), ic::kOk);
  EXPECT_EQ(bytesAt(ic::findTarget(fn)), before);
  CoUninitialize();
}

// ---- the module's whole table in one transaction ------------------------------------------------

TEST(InterceptSystem, SixtySixFunctionsInOneTransaction) {
  using namespace intercept_test;
  void* functions[kTableRows];
  // loadTable gives one address per row of kTable; each row's patch target and its first 24 bytes
  // are kept for the final comparison.
  ASSERT_TRUE(loadTable(functions));
  std::vector<uint8_t*> targets;
  std::vector<Bytes> before;
  for (void* fn : functions) {
    targets.push_back(static_cast<uint8_t*>(ic::findTarget(fn)));
    before.push_back(bytesAt(targets.back(), 24));
  }
  // Earlier tests may hold trampoline slots, so the counts below are checked relative to this one.
  const size_t slots = ic::trampoline::slotsInUse();

  ASSERT_EQ(ic::begin(), ic::kOk);
  ASSERT_EQ(ic::updateThread(GetCurrentThread()), ic::kOk);
  for (size_t k = 0; k < kTableRows; ++k) {
    // Each real pointer starts at the raw function, and commit rewrites it to the way into the
    // original.
    passThroughReal[k] = functions[k];
    ASSERT_EQ(ic::attach(&passThroughReal[k], passThroughHook(k)), ic::kOk) << kTable[k].name;
  }
  ASSERT_EQ(ic::commit(), ic::kOk);
  // One slot per hooked row is taken at commit, and the detach commit gives all of them back.
  EXPECT_EQ(ic::trampoline::slotsInUse(), slots + kTableRows);
  for (size_t k = 0; k < kTableRows; ++k) {
    EXPECT_EQ(targets[k][0], 0xE9) << kTable[k].name;
    EXPECT_NE(passThroughReal[k], functions[k]) << kTable[k].name;
  }
  // The process keeps working through the pass-through hooks.
  char path[MAX_PATH];
  GetTempPathA(MAX_PATH, path);
  std::strcat(path, "zax_intercept_66.txt");
  // CreateFileA is one of the table's rows, so creating, sizing and closing a file checks the
  // chain still works with every hook active.
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(file, nullptr), 0u);
  EXPECT_TRUE(CloseHandle(file));

  ASSERT_EQ(ic::begin(), ic::kOk);
  ASSERT_EQ(ic::updateThread(GetCurrentThread()), ic::kOk);
  for (size_t k = 0; k < kTableRows; ++k) {
    ASSERT_EQ(ic::detach(&passThroughReal[k], passThroughHook(k)), ic::kOk) << kTable[k].name;
  }
  ASSERT_EQ(ic::commit(), ic::kOk);
  EXPECT_EQ(ic::trampoline::slotsInUse(), slots);
  for (size_t k = 0; k < kTableRows; ++k) {
    // Detach returns every real pointer to the raw function and every target to its saved bytes.
    EXPECT_EQ(passThroughReal[k], functions[k]);
    EXPECT_EQ(bytesAt(targets[k], 24), before[k]) << kTable[k].name;
  }
}

}  // namespace
