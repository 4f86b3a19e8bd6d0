// A plug-in that intercepts every function of the module's interception table, loaded by the built
// module from a "plugins" folder beside a copy of it: each of its interceptions stacks on the
// module's hook (the plug-in's hook runs, then through its trampoline the module's hook, then the
// real function), no "dbg::MessageBox" appears, its detach puts the module's hooks back, and the
// module's own detach then leaves every function as it was before the module was loaded.
#include <windows.h>
#include <commdlg.h>
#include <objbase.h>
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/interception_table.h"
#include "support/module_files_win32.h"
#include "support/temp_folder.h"

using intercept_test::kTable;
using intercept_test::kTableRows;
using Bytes = std::vector<uint8_t>;

namespace {

const HANDLE kCommandFileHandle = reinterpret_cast<HANDLE>(0x7FFFFFFE);

using wintest::windowsPath;

using wintest::exported;

uint8_t* jumpDestination(const void* code) {
  const auto* p = static_cast<const uint8_t*>(code);
  if (p[0] != 0xE9) return nullptr;
  int32_t rel;
  std::memcpy(&rel, p + 1, 4);
  return const_cast<uint8_t*>(p) + 5 + rel;
}

bool inModule(const void* address, HMODULE module) {
  MEMORY_BASIC_INFORMATION mbi{};
  return address && VirtualQuery(address, &mbi, sizeof mbi) && mbi.AllocationBase == module;
}

// Where a function's code really is: import thunks (`jmp [slot]`) and kernel32's forwarders
// (`mov edi,edi; push ebp; mov ebp,esp; pop ebp; jmp [slot]`) followed, as the interceptions do.
uint8_t* followStubs(void* function) {
  static const uint8_t kForwarder[] = {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x5D, 0xFF, 0x25};
  auto* p = static_cast<uint8_t*>(function);
  for (int hop = 0; hop < 8; ++hop) {
    const uint8_t* slotAt = p[0] == 0xFF && p[1] == 0x25 ? p + 2
                            : std::memcmp(p, kForwarder, sizeof kForwarder) == 0 ? p + 8
                                                                                 : nullptr;
    if (!slotAt) break;
    uint8_t** slot;
    std::memcpy(&slot, slotAt, 4);
    p = *slot;
  }
  return p;
}

// Closes every dialog box of this process as soon as it appears and keeps its title and text: a
// failing run reports the "dbg::MessageBox" it would have shown instead of waiting for a click.
// Only calls that are not intercepted (the main thread may be committing a transaction).
class DialogWatch {
 public:
  DialogWatch() : thread_([this] { run(); }) {}
  ~DialogWatch() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::string> seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

 private:
  static std::string text(HWND w) {
    wchar_t wide[512] = {};
    InternalGetWindowText(w, wide, 512);
    char narrow[512] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
  }
  static BOOL CALLBACK child(HWND w, LPARAM out) {
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") == 0) *reinterpret_cast<std::string*>(out) += " | " + text(w);
    return TRUE;
  }
  static BOOL CALLBACK topLevel(HWND w, LPARAM self) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (pid != GetCurrentProcessId() || std::strcmp(cls, "#32770") != 0 || !IsWindowVisible(w)) return TRUE;
    auto* watch = reinterpret_cast<DialogWatch*>(self);
    std::string what = text(w);
    EnumChildWindows(w, child, reinterpret_cast<LPARAM>(&what));
    {
      std::lock_guard<std::mutex> lock(watch->mutex_);
      watch->seen_.push_back(what);
    }
    PostMessageA(w, WM_CLOSE, 0, 0);
    return TRUE;
  }
  void run() {
    while (!stop_) {
      EnumWindows(topLevel, reinterpret_cast<LPARAM>(this));
      Sleep(20);
    }
  }

  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> seen_;
  std::thread thread_;
};

// What the test sees of the plug-in and of the module while ZAX_unload runs.
struct AtUnload {
  bool called = false;
  std::vector<std::string> notModuleHook;  // rows whose function does not lead to the module's hook
  std::vector<std::string> detachFailed;   // rows whose ZAX_DetachDetour did not return 0
  HANDLE commandFile = nullptr;
  long pluginCallsDuring = -1;
} g_atUnload;

HMODULE g_zax = nullptr;
uint8_t* g_targets[kTableRows];
volatile long* (*g_rowCalls)() = nullptr;
const int* (*g_detachResults)() = nullptr;

long totalPluginCalls() {
  long total = 0;
  for (size_t k = 0; k < kTableRows; ++k) total += g_rowCalls()[k];
  return total;
}

}  // namespace

extern "C" __declspec(dllexport) void zaxStackUnloading() {
  g_atUnload.called = true;
  for (size_t k = 0; k < kTableRows; ++k) {
    if (!inModule(jumpDestination(g_targets[k]), g_zax)) g_atUnload.notModuleHook.push_back(kTable[k].name);
    if (g_detachResults()[k] != 0) g_atUnload.detachFailed.push_back(kTable[k].name);
  }
  const long before = totalPluginCalls();
  g_atUnload.commandFile = CreateFileA("!ZAXstack", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  CloseHandle(g_atUnload.commandFile);
  g_atUnload.pluginCallsDuring = totalPluginCalls() - before;
}

namespace {

const int kAllRows = static_cast<int>(kTableRows);

// Calls every function of the table with arguments that are harmless to the process, and checks
// the module's own behaviour where it shows (command files), so the module's hooks are known to run
// under the plug-in's.
void callEveryRow() {
  // Command files: answered by the module's hooks, never by the system.
  HANDLE h = CreateFileA("!ZAXstack", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(h, kCommandFileHandle);
  char buffer[16] = "unchanged";
  DWORD read = 99, high = 99;
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
  EXPECT_EQ(read, 0u);
  EXPECT_STREQ(buffer, "unchanged");
  EXPECT_EQ(GetFileSize(h, &high), 0u);
  EXPECT_EQ(high, 0u);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(CreateFileW(L"!ZAXstack", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), kCommandFileHandle);

  // A real file through the same functions.
  char path[MAX_PATH];
  GetTempPathA(MAX_PATH, path);
  std::strcat(path, "zax_plugin_stack.txt");
  h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, "abc", 3, &written, nullptr);
  EXPECT_EQ(GetFileSize(h, nullptr), 3u);
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  EXPECT_TRUE(ReadFile(h, buffer, 3, &read, nullptr));
  EXPECT_EQ(read, 3u);
  EXPECT_TRUE(CloseHandle(h));

  HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
  HRSRC version = FindResourceA(kernel32, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16));
  ASSERT_NE(version, nullptr);
  EXPECT_NE(LockResource(LoadResource(kernel32, version)), nullptr);
  EXPECT_GT(SizeofResource(kernel32, version), 0u);

  HWND window = CreateWindowExA(0, "STATIC", "zax plugin stack", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  EXPECT_EQ(GetDlgItem(window, 1234), nullptr);
  EXPECT_EQ(SendMessageA(window, WM_NULL, 0, 0), 0);

  // A colour dialog whose template cannot be found fails at once.
  CHOOSECOLORA cc{};
  COLORREF custom[16] = {};
  cc.lStructSize = sizeof cc;
  cc.hInstance = reinterpret_cast<HWND>(GetModuleHandleA(nullptr));
  cc.lpCustColors = custom;
  cc.Flags = CC_ENABLETEMPLATE;
  cc.lpTemplateName = "NoSuchTemplate";
  EXPECT_FALSE(ChooseColorA(&cc));

  const CLSID unknown = {0x2ed7a3ff, 0x1234, 0x4321, {1, 2, 3, 4, 5, 6, 7, 8}};
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);

  HDC dc = GetDC(window);
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 24;
  pfd.cDepthBits = 16;
  pfd.cStencilBits = 8;
  ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd));
  HGLRC rc = wglCreateContext(dc);
  ASSERT_NE(rc, nullptr);
  ASSERT_TRUE(wglMakeCurrent(dc, rc));
  EXPECT_NE(wglGetProcAddress("glActiveTexture"), nullptr);

  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const GLubyte pixel[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexGenf(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);

  const GLfloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const GLfloat four[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  const GLdouble plane[4] = {0, 0, 1, 0};
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, -1, 1);
  glFrustum(-1, 1, -1, 1, 1, 10);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(identity);
  glTranslated(0, 0, -2);
  glTranslatef(0, 0, 0);
  glScalef(1, 1, 1);
  glRotatef(10, 0, 0, 1);
  glLightfv(GL_LIGHT0, GL_POSITION, four);
  glMaterialf(GL_FRONT, GL_SHININESS, 10);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, four);
  glColor4ub(255, 255, 255, 255);
  glColor4fv(four);
  glColor4f(1, 1, 1, 1);
  glColor3f(1, 1, 1);
  glNormal3f(0, 0, 1);
  glNormal3fv(four);
  glEnable(GL_BLEND);
  glDisable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glAlphaFunc(GL_GREATER, 0.5f);
  glStencilFunc(GL_ALWAYS, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClipPlane(GL_CLIP_PLANE0, plane);

  const GLfloat triangle[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  glVertexPointer(3, GL_FLOAT, 0, triangle);
  glTexCoordPointer(2, GL_FLOAT, 0, triangle);
  glNormalPointer(GL_FLOAT, 0, triangle);
  const GLushort lists0[1] = {0};
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glBegin(GL_TRIANGLES);
  glVertex3f(0, 0, 0);
  glVertex3f(1, 0, 0);
  glVertex3f(0, 1, 0);
  glEnd();
  glDrawArrays(GL_POINTS, 0, 0);
  glDrawElements(GL_POINTS, 0, GL_UNSIGNED_SHORT, lists0);
  glEndList();
  glCallList(list);
  const GLubyte lists[1] = {0};
  glListBase(list);
  glCallLists(1, GL_UNSIGNED_BYTE, lists);
  glPopMatrix();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  SwapBuffers(dc);
  glDeleteTextures(1, &texture);
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(rc);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

class PluginStack : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testsupport::makeTempDir("zax-stack-");
    ASSERT_FALSE(folder_.empty());
    ASSERT_TRUE(CreateDirectoryA((folder_ + "\\plugins").c_str(), nullptr));
    ASSERT_TRUE(wintest::installFile(windowsPath(ZAX_MODULE_DLL), folder_ + "\\ZAX.dll"));
    ASSERT_TRUE(wintest::installFile(windowsPath(ZAX_STACK_FIXTURE), folder_ + "\\plugins\\fx_stack.dll"));
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override {
    CoUninitialize();
    DeleteFileA((folder_ + "\\plugins\\fx_stack.dll").c_str());
    RemoveDirectoryA((folder_ + "\\plugins").c_str());
    DeleteFileA((folder_ + "\\ZAX.dll").c_str());
    RemoveDirectoryA(folder_.c_str());  // stays when the module wrote files there
  }
  std::string folder_;
};

TEST_F(PluginStack, APluginsInterceptionsStackOnTheModulesHooksForEveryRow) {
  void* functions[kTableRows];
  ASSERT_TRUE(intercept_test::loadTable(functions));  // also loads every library the plug-in needs
  std::vector<Bytes> before;
  for (size_t k = 0; k < kTableRows; ++k) {
    g_targets[k] = followStubs(functions[k]);
    before.emplace_back(g_targets[k], g_targets[k] + 16);
  }

  DialogWatch dialogs;
  g_zax = LoadLibraryA((folder_ + "\\ZAX.dll").c_str());
  ASSERT_NE(g_zax, nullptr);
  HMODULE plugin = GetModuleHandleA("fx_stack.dll");
  ASSERT_NE(plugin, nullptr);
  const auto attachResults = exported<const int* (*)()>(plugin, "fx_attachResults");
  g_detachResults = exported<const int* (*)()>(plugin, "fx_detachResults");
  const auto rowReal = exported<void* const* (*)()>(plugin, "fx_rowReal");
  g_rowCalls = exported<volatile long* (*)()>(plugin, "fx_rowCalls");
  ASSERT_TRUE(attachResults && g_detachResults && rowReal && g_rowCalls);

  int stacked = 0;
  for (size_t k = 0; k < kTableRows; ++k) {
    SCOPED_TRACE(kTable[k].name);
    EXPECT_EQ(attachResults()[k], 0);
    // The function jumps to the plug-in's hook; the plug-in's real pointer to the module's hook.
    const bool pluginFirst = inModule(jumpDestination(g_targets[k]), plugin);
    const bool moduleNext = inModule(jumpDestination(rowReal()[k]), g_zax);
    EXPECT_TRUE(pluginFirst);
    EXPECT_TRUE(moduleNext);
    stacked += pluginFirst && moduleNext;
  }
  EXPECT_EQ(stacked, kAllRows);

  long callsBefore[kTableRows];
  for (size_t k = 0; k < kTableRows; ++k) callsBefore[k] = g_rowCalls()[k];
  callEveryRow();
  for (size_t k = 0; k < kTableRows; ++k) EXPECT_GT(g_rowCalls()[k], callsBefore[k]) << kTable[k].name;

  g_atUnload = AtUnload{};
  FreeLibrary(g_zax);
  // The pixel format above started the Wiimote search, whose thread keeps the module loaded until
  // it ends (a few seconds without Wiimotes).
  for (int i = 0; i < 200 && GetModuleHandleA("ZAX.dll"); ++i) Sleep(50);
  EXPECT_EQ(GetModuleHandleA("fx_stack.dll"), nullptr) << "every interception of the plug-in came off";
  EXPECT_EQ(GetModuleHandleA("ZAX.dll"), nullptr);

  // While ZAX_unload ran: the plug-in's hooks were gone and the module's were back.
  EXPECT_TRUE(g_atUnload.called);
  EXPECT_EQ(g_atUnload.detachFailed, std::vector<std::string>{});
  EXPECT_EQ(g_atUnload.notModuleHook, std::vector<std::string>{});
  EXPECT_EQ(g_atUnload.commandFile, kCommandFileHandle);
  EXPECT_EQ(g_atUnload.pluginCallsDuring, 0);

  // Then the module's detach left every function as it was.
  for (size_t k = 0; k < kTableRows; ++k) {
    EXPECT_EQ(Bytes(g_targets[k], g_targets[k] + 16), before[k]) << kTable[k].name;
  }
  EXPECT_EQ(dialogs.seen(), std::vector<std::string>{});
}

}  // namespace
