// Stand-in for the pinball simulator: a Win32 OpenGL program that makes the calls the simulator
// makes (window, registry, pixel format and contexts, table file, textures and display lists,
// its frame sequence, its font, its backbox window), so the module can be exercised end to end.
// It writes screenshots and a trace of what OpenGL received, and fails loudly when a check fails.
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "standin_dmd.h"
#include "standin_font.h"
#include "standin_material_scene.h"
#include "standin_mesh.h"
#include "standin_options.h"
#include "standin_png.h"
#include "standin_renderer_scene.h"
#include "standin_scene.h"
#include "standin_script.h"
#include "standin_trace.h"

using namespace standin;

void cueWiimoteSim(const std::vector<standin::WiimoteCue>& cues, int frame);
void traceWiimoteShot(int frame);

namespace {

enum ExitCode { kExitOk = 0, kExitCheck = 1, kExitUsage = 2, kExitGraphics = 3, kExitFile = 4 };

const char kMainClass[] = "FuturePinball";
const char kBackboxClass[] = "FuturePinballBackbox";
// The player window's title; the copyright sign is the single byte 0xA9.
const char kMainTitle[] = "Future Pinball - \xA9 2008 BSP Software Design Solutions";
const char kBackboxTitle[] = "Future Pinball - Backbox";
const char kThirdClass[] = "FuturePinballThird";
const char kThirdTitle[] = "Future Pinball - Third";
const char kGamePlayerKey[] = "Software\\Future Pinball\\GamePlayer";
const int kBackboxWidth = 320, kBackboxHeight = 240;
const float kBackglassWidth = 800.0f, kBackglassHeight = 600.0f;

FILE* g_trace = nullptr;
bool g_quit = false;

void traceLine(const char* fmt, ...) {
  if (!g_trace) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(g_trace, fmt, ap);
  va_end(ap);
  std::fputc('\n', g_trace);
}

// Traces one of the host's own resources as it was received; returns its bytes (empty when a call
// failed).
std::string receivedResource(const char* type, int number, const void* data, DWORD size) {
  if (!data || size == 0) {
    traceLine("resource %s %d missing", type, number);
    return std::string();
  }
  traceLine("resource %s %d %lu %08x", type, number, static_cast<unsigned long>(size),
            standin::resourceChecksum(data, size));
  return std::string(static_cast<const char*>(data), size);
}

// Reads one of the host's own resources as the simulator does.
std::string readResource(const char* type, int number) {
  HRSRC r = FindResourceA(nullptr, MAKEINTRESOURCEA(number), type);
  HGLOBAL m = r ? LoadResource(nullptr, r) : nullptr;
  const void* data = m ? LockResource(m) : nullptr;
  const DWORD size = r ? SizeofResource(nullptr, r) : 0;
  return receivedResource(type, number, data, size);
}

// Reads the physics document and the four shaders interleaved: every find, then every load, then
// the texts and sizes in reverse order. Traced in the order of the finds.
void readResourcesInterleaved(std::string* shader514, std::string* shader515) {
  struct Read {
    const char* type;
    int number;
    HRSRC r = nullptr;
    HGLOBAL m = nullptr;
    const void* data = nullptr;
    DWORD size = 0;
  } reads[] = {{"XML", 464}, {"SHADERS", 514}, {"SHADERS", 515}, {"SHADERS", 522}, {"SHADERS", 526}};
  for (Read& x : reads) x.r = FindResourceA(nullptr, MAKEINTRESOURCEA(x.number), x.type);
  for (Read& x : reads) x.m = x.r ? LoadResource(nullptr, x.r) : nullptr;
  for (int i = int(std::size(reads)) - 1; i >= 0; --i) {
    reads[i].data = reads[i].m ? LockResource(reads[i].m) : nullptr;
    reads[i].size = reads[i].r ? SizeofResource(nullptr, reads[i].r) : 0;
  }
  std::string texts[std::size(reads)];
  for (size_t i = 0; i < std::size(reads); ++i)
    texts[i] = receivedResource(reads[i].type, reads[i].number, reads[i].data, reads[i].size);
  *shader514 = texts[1];
  *shader515 = texts[2];
}

void readOwnResources(const standin::Options& o, std::string* shader514, std::string* shader515) {
  if (o.resourcesInterleaved) {
    readResourcesInterleaved(shader514, shader515);
    return;
  }
  readResource("XML", 464);
  *shader514 = readResource("SHADERS", 514);
  *shader515 = readResource("SHADERS", 515);
}

[[noreturn]] void fail(int code, const char* fmt, ...) {
  std::fputs("FuturePinball: ", stderr);
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  if (g_trace) std::fclose(g_trace);
  std::exit(code);
}

// ---------------------------------------------------------------- registry

void prepareRegistry(const Options& o) {
  if (!o.registryScope.empty()) {
    std::string path = "Software\\ZAX stand-in\\" + o.registryScope;
    HKEY scope = nullptr;
    LONG r = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &scope, nullptr);
    if (r != ERROR_SUCCESS) fail(kExitCheck, "cannot create registry scope %s (error %ld)", path.c_str(), r);
    r = RegOverridePredefKey(HKEY_CURRENT_USER, scope);
    if (r != ERROR_SUCCESS) fail(kExitCheck, "cannot redirect HKEY_CURRENT_USER to %s (error %ld)", path.c_str(), r);
    // The override stays in force for the life of the process; the handle is kept open with it.
  }
  if (o.registryReset) {
    LONG r = RegDeleteKeyA(HKEY_CURRENT_USER, kGamePlayerKey);
    if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND)
      fail(kExitCheck, "cannot delete registry key %s (error %ld)", kGamePlayerKey, r);
  }
  if (o.registryWrites.empty()) return;
  HKEY key = nullptr;
  LONG r = RegCreateKeyExA(HKEY_CURRENT_USER, kGamePlayerKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (r != ERROR_SUCCESS) fail(kExitCheck, "cannot create registry key %s (error %ld)", kGamePlayerKey, r);
  for (const RegistryWrite& w : o.registryWrites) {
    DWORD v = w.value;
    r = RegSetValueExA(key, w.name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    if (r != ERROR_SUCCESS) fail(kExitCheck, "cannot write registry value %s (error %ld)", w.name.c_str(), r);
  }
  RegCloseKey(key);
}

HostSettings readHostSettings() {
  HostSettings h;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kGamePlayerKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return h;
  struct Item {
    const char* name;
    std::uint32_t* value;
  } items[] = {{"ArcadeCameraX", &h.arcadeCameraX}, {"ArcadeCameraY", &h.arcadeCameraY},
               {"ArcadeCameraZ", &h.arcadeCameraZ}, {"RotateDegrees", &h.rotateDegrees},
               {"Height", &h.height},               {"Width", &h.width},
               {"ArcadeMode", &h.arcadeMode}};
  for (const Item& it : items) {
    DWORD v = 0, size = sizeof v;
    if (RegQueryValueExA(key, it.name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size) == ERROR_SUCCESS &&
        size == sizeof v)
      *it.value = v;
  }
  RegCloseKey(key);
  return h;
}

// ---------------------------------------------------------------- windows and contexts

LRESULT CALLBACK windowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      g_quit = true;
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      return DefWindowProcA(wnd, msg, wp, lp);
  }
}

HWND createWindow(const char* cls, const char* title, int x, int y, int w, int h,
                  DWORD style = WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, DWORD exStyle = 0) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = cls;
  // Registered once per process: a later play session makes its windows of the same classes.
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    fail(kExitGraphics, "cannot register window class %s (error %lu)", cls, GetLastError());
  HWND wnd = CreateWindowExA(exStyle, cls, title, style, x, y, w, h, nullptr, nullptr, wc.hInstance, nullptr);
  if (!wnd) fail(kExitGraphics, "cannot create window %s (error %lu)", cls, GetLastError());
  return wnd;
}

struct GlWindow {
  HWND wnd = nullptr;
  HDC dc = nullptr;
  HGLRC rc = nullptr;
};

void createContext(GlWindow* w, const char* what) {
  w->dc = GetDC(w->wnd);
  if (!w->dc) fail(kExitGraphics, "no device context for the %s window", what);
  PIXELFORMATDESCRIPTOR pfd{};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cAlphaBits = 8;
  pfd.cDepthBits = 24;
  pfd.cStencilBits = 8;
  pfd.iLayerType = PFD_MAIN_PLANE;
  int format = ChoosePixelFormat(w->dc, &pfd);
  if (format == 0) fail(kExitGraphics, "ChoosePixelFormat found no format for the %s window (error %lu)", what, GetLastError());
  if (!SetPixelFormat(w->dc, format, &pfd))
    fail(kExitGraphics, "SetPixelFormat failed for the %s window (error %lu)", what, GetLastError());
  w->rc = wglCreateContext(w->dc);
  if (!w->rc) fail(kExitGraphics, "cannot create the OpenGL context of the %s window (error %lu)", what, GetLastError());
}

// With --current-when-changed the simulator calls wglMakeCurrent only when another context is current.
bool g_currentWhenChanged = false;

void makeCurrent(const GlWindow& w, const char* what) {
  if (g_currentWhenChanged && wglGetCurrentContext() == w.rc && wglGetCurrentDC() == w.dc) return;
  if (!wglMakeCurrent(w.dc, w.rc))
    fail(kExitGraphics, "cannot make the %s window's OpenGL context current (error %lu)", what, GetLastError());
}

void pumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) g_quit = true;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// ---------------------------------------------------------------- textures

// The host's texture loader keeps the image's name in a local buffer that lies 552 bytes below
// the names array it hands to glGenTextures.
struct TextureLoad {
  char imageName[552];
  GLuint names[1];
};
static_assert(offsetof(TextureLoad, names) == 552, "image name sits 552 bytes below the names array");

// With mipmaps the levels are made from the image as it is uploaded.
GLuint loadTexture(const char* imageName, int width, int height, GLenum format, const std::uint8_t* pixels,
                   bool mipmaps = false) {
  TextureLoad load;
  std::memset(&load, 0, sizeof load);
  std::snprintf(load.imageName, sizeof load.imageName, "%s", imageName);
  glGenTextures(1, load.names);
  GLuint name = load.names[0];
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (mipmaps) glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, format == GL_RGBA ? GL_RGBA : GL_RGB, width, height, 0, format, GL_UNSIGNED_BYTE,
               pixels);
  traceLine("texture %u %s", name, load.imageName[0] ? load.imageName : "-");
  return name;
}

using Pixels = std::vector<std::uint8_t>;

// A caller other than the texture loader: glGenTextures with a names array at the very start of a
// page whose preceding page is not readable (reserved only, then committed without access), as any
// program's heap or stack may be. Nothing may fault while the texture is named.
void generateTexturesAtPageStart() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const SIZE_T page = si.dwPageSize;
  for (int variant = 0; variant < 2; ++variant) {
    auto* base = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE, PAGE_NOACCESS));
    if (!base) fail(kExitGraphics, "cannot reserve two pages (error %lu)", GetLastError());
    if (variant == 1 && !VirtualAlloc(base, page, MEM_COMMIT, PAGE_NOACCESS))
      fail(kExitGraphics, "cannot commit the guard page (error %lu)", GetLastError());
    auto* names = static_cast<GLuint*>(VirtualAlloc(base + page, page, MEM_COMMIT, PAGE_READWRITE));
    if (!names) fail(kExitGraphics, "cannot commit the names page (error %lu)", GetLastError());
    glGenTextures(1, names);
    traceLine("texture %u page-start %s", names[0], variant == 0 ? "reserved" : "noaccess");
    glDeleteTextures(1, names);
    VirtualFree(base, 0, MEM_RELEASE);
  }
}

// Procedural images: w x h pixels of n channels from a function of (x, y).
template <typename F>
Pixels makeImage(int w, int h, int n, F f) {
  Pixels p(std::size_t(w) * h * n);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f(x, y, &p[(std::size_t(y) * w + x) * n]);
  return p;
}

struct Textures {
  GLuint font = 0, playfield = 0, metal = 0, envRoom = 0, plastic = 0, invisible = 0, ballPlayfield = 0,
         ballDirt = 0, backglass = 0;
};

void loadTableTextures(Textures* t) {
  Pixels playfield = makeImage(256, 512, 3, [](int x, int y, std::uint8_t* o) {
    bool line = (x % 32) < 2 || (y % 32) < 2;
    bool check = ((x / 64) + (y / 64)) & 1;
    o[0] = line ? 110 : (check ? 196 : 176);
    o[1] = line ? 90 : (check ? 166 : 150);
    o[2] = line ? 70 : (check ? 120 : 104);
  });
  t->playfield = loadTexture("Playfield", 256, 512, GL_RGB, playfield.data());
  Pixels metal = makeImage(64, 64, 3, [](int x, int y, std::uint8_t* o) {
    std::uint8_t v = std::uint8_t(150 + ((x * 7 + y * 3) % 40));
    o[0] = v;
    o[1] = v;
    o[2] = std::uint8_t(v + 20);
  });
  t->metal = loadTexture("Metal", 64, 64, GL_RGB, metal.data());
  Pixels env = makeImage(128, 128, 3, [](int x, int y, std::uint8_t* o) {
    double dx = (x - 64) / 64.0, dy = (y - 64) / 64.0, r = std::sqrt(dx * dx + dy * dy);
    double k = r > 1 ? 0 : 1 - r;
    o[0] = std::uint8_t(60 + 180 * k);
    o[1] = std::uint8_t(60 + 180 * k);
    o[2] = std::uint8_t(90 + 160 * k);
  });
  t->envRoom = loadTexture("EnvRoom", 128, 128, GL_RGB, env.data());
  Pixels plastic = makeImage(64, 64, 4, [](int x, int y, std::uint8_t* o) {
    o[0] = 40;
    o[1] = std::uint8_t(120 + x);
    o[2] = std::uint8_t(200 - y);
    o[3] = 128;  // partly transparent
  });
  t->plastic = loadTexture("Plastic", 64, 64, GL_RGBA, plastic.data());
  Pixels invisible = makeImage(16, 16, 4, [](int, int, std::uint8_t* o) { o[0] = o[1] = o[2] = 255, o[3] = 0; });
  t->invisible = loadTexture("Invisible", 16, 16, GL_RGBA, invisible.data());
  Pixels ballPf = makeImage(64, 64, 3, [](int x, int y, std::uint8_t* o) {
    o[0] = std::uint8_t(150 + (x & 31));
    o[1] = std::uint8_t(120 + (y & 31));
    o[2] = 90;
  });
  t->ballPlayfield = loadTexture("BallPlayfield", 64, 64, GL_RGB, ballPf.data());
  Pixels dirt = makeImage(64, 64, 3, [](int x, int y, std::uint8_t* o) {
    bool speck = ((x * 13 + y * 29) % 47) == 0;
    o[0] = o[1] = o[2] = speck ? 120 : 250;
  });
  t->ballDirt = loadTexture("BallDirt", 64, 64, GL_RGB, dirt.data());
}

// ---------------------------------------------------------------- display lists

// Set for the renderer scene: its lists carry the one coordinate array for units 0 and 1, so a
// unit-1 texture without coordinate generation is mapped as on unit 0.
PFNGLCLIENTACTIVETEXTUREPROC g_clientActiveTexture = nullptr;

// One table object: a display list compiled from one interleaved client array with one
// glDrawArrays inside glNewList/glEndList. The array pointers are set after glNewList.
GLuint compileObject(const char* what, const Mesh& mesh, GLenum mode = GL_TRIANGLES) {
  GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &mesh[0].pos);
  glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &mesh[0].uv);
  if (g_clientActiveTexture) {
    g_clientActiveTexture(GL_TEXTURE1);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &mesh[0].uv);
    g_clientActiveTexture(GL_TEXTURE0);
  }
  glNormalPointer(GL_FLOAT, sizeof(Vertex), &mesh[0].normal);
  glDrawArrays(mode, 0, GLsizei(mesh.size()));
  glEndList();
  traceLine("list %s %u", what, list);
  return list;
}

struct Lists {
  GLuint playfield = 0, markers[5] = {}, walls = 0, bumperSide = 0, bumperCap = 0, bumpers = 0, posts = 0,
         plastic = 0, trigger = 0, ball = 0, ballDirt = 0, backglass = 0;
};

void compileTable(Lists* l) {
  l->playfield = compileObject("playfield", playfieldMesh(kTableWidth, kTableLength, 10, 20));
  for (int i = 0; i < 5; ++i)
    l->markers[i] = compileObject(kMarkers[i].name, squareMesh(kMarkers[i].x, kMarkerHeight, kMarkers[i].z, kMarkerHalfSize));
  Mesh walls = boxMesh(-kTableWidth / 2 - 5, kWallHeight / 2, 0, 5, kWallHeight / 2, kTableLength / 2);
  append(walls, boxMesh(kTableWidth / 2 + 5, kWallHeight / 2, 0, 5, kWallHeight / 2, kTableLength / 2));
  append(walls, boxMesh(0, kWallHeight / 2, -kTableLength / 2 - 5, kTableWidth / 2 + 10, kWallHeight / 2, 5));
  l->walls = compileObject("walls", walls);
  const float bumperAt[3][2] = {{-80, -330}, {0, -250}, {80, -330}};
  Mesh sides, caps;
  for (const auto& b : bumperAt) append(sides, cylinderSideMesh(b[0], b[1], 25, 30, 24));
  l->bumperSide = compileObject("bumper-sides", sides);
  l->bumperCap = compileObject("bumper-cap", cylinderCapFan(0, -250, 25, 30, 24), GL_TRIANGLE_FAN);
  // A group object: a list that calls other lists while it is compiled.
  l->bumpers = glGenLists(1);
  glNewList(l->bumpers, GL_COMPILE);
  glCallList(l->bumperSide);
  glCallList(l->bumperCap);
  glEndList();
  traceLine("list bumpers %u", l->bumpers);
  Mesh posts;
  const float postAt[3][2] = {{-150, 300}, {150, 300}, {-150, -60}};
  for (const auto& p : postAt) append(posts, cylinderSideMesh(p[0], p[1], 6, 35, 12));
  l->posts = compileObject("posts", posts);
  l->plastic = compileObject("plastic", boxMesh(-100, 30, -150, 40, 2, 50));
  l->trigger = compileObject("trigger", boxMesh(0, 1, 200, 20, 1, 8));
  l->ball = compileObject("ball", sphereMesh(kBallRadius, 12, 16));
  l->ballDirt = compileObject("ball-dirt", sphereMesh(kBallRadius * 1.01f, 12, 16));
}

// Glyph lists 1..224 draw the bytes 32..255 in font units, standing on the origin, and advance by
// the glyph's width. Each quad keeps clear of its cell's edges where a filtered sample (level 0 or
// 1) would reach a neighbouring glyph: a texel on the left, the two empty rows above the line, and
// past the ink on the right; below, the next cell's top rows are empty.
void compileFont(const FontAtlas& atlas) {
  GLuint base = glGenLists(kFontGlyphs);
  if (base != 1) fail(kExitGraphics, "the font's display lists start at %u, not 1", base);
  const float unit = 1.0f / kFontTexelsPerUnit;
  const float left = -(kFontGlyphLeft - 1) * unit, top = kFontLineTexels * unit;
  for (int i = 0; i < kFontGlyphs; ++i) {
    const int cx = (i % kFontColumns) * kFontCell, cy = (i / kFontColumns) * kFontCell;
    const float right = float(atlas.inkRight[i]) * unit;
    const float s0 = float(cx + 1) / kFontAtlasWidth;
    const float s1 = float(cx + kFontGlyphLeft + atlas.inkRight[i]) / kFontAtlasWidth;
    const float t0 = float(cy + kFontCell - kFontLineTexels) / kFontTextureHeight;
    const float t1 = float(cy + kFontCell) / kFontTextureHeight;
    glNewList(base + i, GL_COMPILE);
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t1);
    glVertex2f(left, 0);
    glTexCoord2f(s1, t1);
    glVertex2f(right, 0);
    glTexCoord2f(s1, t0);
    glVertex2f(right, top);
    glTexCoord2f(s0, t0);
    glVertex2f(left, top);
    glEnd();
    glTranslatef(atlas.advance[i], 0, 0);
    glEndList();
  }
}

// ---------------------------------------------------------------- drawing

struct Host {
  Options opt;
  HostSettings reg;
  bool arcade = false;
  double camera[3] = {0, 0, 0};
  GlWindow main, backbox;
  GlWindow third;  // --third-context
  PFNGLACTIVETEXTUREPROC activeTexture = nullptr;
  Textures tex;
  Lists lists;
  double lastFrameMs = 0;
  long glCallsThisFrame = 0;  // the lit-draws scene's own calls
  std::string shader514, shader515;  // as the host's resource reads returned them
  Dmd dmd;
  bool mainViewportSet = false;  // the main window's viewport is set once, at the first frame
  HWND editor = nullptr;         // --editor-window
  HWND otherProgram = nullptr;   // the window an Alt-Tab brings to the front
  bool backboxThisFrame = false;  // drawn in this frame (--backbox-every)
};

void drawBackbox(Host& h);

// --backbox-order mid: the backbox is drawn and swapped in the middle of the main window's frame;
// then the main window's frame goes on in its own context, its depth buffer as it left it.
void midFrameBackbox(Host& h) {
  if (!h.backboxThisFrame || h.opt.order.backbox != BackboxOrder::kMidFrame) return;
  const int cx = int(h.reg.width) / 2, cy = int(h.reg.height) / 2;
  float before = 0, after = 0;
  glReadPixels(cx, cy, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &before);
  drawBackbox(h);
  makeCurrent(h.main, "main");
  glReadPixels(cx, cy, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &after);
  traceLine("mid-frame depth %.4f %.4f", double(before), double(after));
}

void unitTexture(Host& h, int unit, GLuint texture, GLint envMode, bool sphereMap) {
  h.activeTexture(GL_TEXTURE0 + unit);
  if (!texture) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  } else {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode);
    if (sphereMap) {
      glTexGenf(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glTexGenf(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glEnable(GL_TEXTURE_GEN_S);
      glEnable(GL_TEXTURE_GEN_T);
    } else {
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
    }
  }
  h.activeTexture(GL_TEXTURE0);
}

void traceFrame(Host& h, int frame) {
  if (!g_trace) return;
  GLfloat p[16], m[16], l[4];
  glGetFloatv(GL_PROJECTION_MATRIX, p);
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  glGetLightfv(GL_LIGHT0, GL_POSITION, l);
  std::fprintf(g_trace, "frame %d visible %d foreground %d projection", frame, IsWindowVisible(h.main.wnd) ? 1 : 0,
               GetForegroundWindow() == h.main.wnd ? 1 : 0);
  for (float v : p) std::fprintf(g_trace, " %.9g", v);
  std::fputs(" modelview", g_trace);
  for (float v : m) std::fprintf(g_trace, " %.9g", v);
  std::fputs(" light0", g_trace);
  for (float v : l) std::fprintf(g_trace, " %.9g", v);
  std::fputc('\n', g_trace);
}

// The host's multi-pass ball: room reflection, playfield reflection (same list, blended with
// GL_ONE/GL_SRC_ALPHA), dirt (another list, blended with GL_ZERO/GL_SRC_COLOR). Each pass places
// the ball after glMaterialf, glColor4fv and glPushMatrix, with glMultMatrixf for even balls and
// glTranslatef plus a lit glRotatef for odd ones.
void drawBall(Host& h, int frame, int index) {
  float pos[3];
  ballPosition(frame, index, pos);
  float spin = float((frame * 9) % 360);
  Mat4 place = multiply(translation(pos[0], pos[1], pos[2]), [&] {
    Mat4 r = identity();
    double a = spin * 3.14159265358979 / 180.0;
    r[0] = float(std::cos(a));
    r[1] = float(std::sin(a));
    r[4] = float(-std::sin(a));
    r[5] = float(std::cos(a));
    return r;
  }());
  struct Pass {
    GLuint texture;
    GLuint list;
    GLenum src, dst;
    float colour[4];
  } passes[3] = {{h.tex.envRoom, h.lists.ball, 0, 0, {1, 1, 1, 1}},
                 {h.tex.ballPlayfield, h.lists.ball, GL_ONE, GL_SRC_ALPHA, {0.35f, 0.35f, 0.35f, 0.6f}},
                 {h.tex.ballDirt, h.lists.ballDirt, GL_ZERO, GL_SRC_COLOR, {1, 1, 1, 1}}};
  for (const Pass& p : passes) {
    unitTexture(h, 0, p.texture, GL_MODULATE, false);
    if (p.src || p.dst) {
      glEnable(GL_BLEND);
      glBlendFunc(p.src, p.dst);
    } else {
      glDisable(GL_BLEND);
    }
    glMaterialf(GL_FRONT, GL_SHININESS, 96.0f);
    glColor4fv(p.colour);
    glPushMatrix();
    if (index % 2 == 0) {
      glMultMatrixf(place.data());
    } else {
      glTranslatef(pos[0], pos[1], pos[2]);
      glRotatef(spin, 0, 0, 1);
    }
    glCallList(p.list);
    glPopMatrix();
  }
  glDisable(GL_BLEND);
}

// The screen layer over the table, in window pixels: the dot-matrix display (with --dmd) and the
// frame-rate line.
void drawScreenLayer(Host& h, int frame) {
  const int w = int(h.reg.width), ht = int(h.reg.height);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, 0, ht, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (h.opt.dmd) {
    glColor4ub(kDmdColour[0], kDmdColour[1], kDmdColour[2], 255);
    drawDmd(h.dmd, w, ht);
  }

  if (!h.opt.fpsLine) {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    return;
  }
  char text[96];
  double fps = h.lastFrameMs > 0 ? 1000.0 / h.lastFrameMs : 0.0;
  int n = std::snprintf(text, sizeof text, "Fps: %.1f  frame %d", fps, frame);
  unitTexture(h, 0, h.tex.font, GL_MODULATE, false);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.1f);
  glTranslatef(10.0f, float(ht - 30), 0.0f);
  glColor3f(1.0f, 1.0f, 0.3f);
  glPushAttrib(GL_LIST_BIT);
  glListBase(GLuint(0) - 31u);  // byte c is list c - 31
  glCallLists(n, GL_UNSIGNED_BYTE, text);
  glPopAttrib();
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
  unitTexture(h, 0, 0, GL_MODULATE, false);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
}

void drawMain(Host& h, int frame) {
  const HostSettings& r = h.reg;
  makeCurrent(h.main, "main");
  // Set up once, as the simulator does when it creates its context, not again each frame: a
  // module that confines a frame to part of the window (one eye of a stereo picture) keeps it.
  if (!h.mainViewportSet || h.opt.order.viewportEveryFrame) {
    glViewport(0, 0, GLsizei(r.width), GLsizei(r.height));
    h.mainViewportSet = true;
  }
  glClearColor(kClearColour[0] / 255.0f, kClearColour[1] / 255.0f, kClearColour[2] / 255.0f, 1.0f);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glClear(GL_STENCIL_BUFFER_BIT);

  // Projection: the arcade camera looks orthographically, the normal camera in perspective.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  if (h.arcade) {
    glOrtho(0, r.width, 0, r.height, kOrthoNear, kOrthoFar);
  } else {
    if (r.quarterTurns()) glLoadMatrixf(quarterTurn(r.quarterTurns()).data());
    double right, top;
    frustumExtents(r, &right, &top);
    glFrustum(-right, right, -top, top, kFrustumNear, kFrustumFar);
  }
  // View: look-at rotation, then the translation by the negated camera position.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (h.arcade) glLoadMatrixf(arcadePreMatrix(r).data());
  glMultMatrixf(lookAtRotation(h.camera[0], h.camera[1], h.camera[2]).data());
  glTranslated(-h.camera[0], -h.camera[1], -h.camera[2]);
  glLightfv(GL_LIGHT0, GL_POSITION, kLight0Position);
  glLightfv(GL_LIGHT1, GL_POSITION, kLight1Position);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_LIGHTING);

  if (h.opt.scene == Scene::kRenderer) {
    traceFrame(h, frame);
    // Objects are traced where the pictures are taken (the module's camera may differ from the
    // first frame's), or in the first frame when none is.
    bool shotHere = false;
    for (const ShotRequest& s : h.opt.shots) shotHere = shotHere || s.frame == frame;
    drawRendererScene(frame, g_trace != nullptr && (shotHere || (h.opt.shots.empty() && frame == 0)));
    midFrameBackbox(h);
    drawScreenLayer(h, frame);
    return;
  }
  if (h.opt.scene == Scene::kMaterials) {
    traceFrame(h, frame);
    bool shotHere = false;
    for (const ShotRequest& s : h.opt.shots) shotHere = shotHere || s.frame == frame;
    drawMaterialScene(g_trace != nullptr && (shotHere || (h.opt.shots.empty() && frame == 0)));
    midFrameBackbox(h);
    drawScreenLayer(h, frame);
    return;
  }
  if (h.opt.scene == Scene::kLitDraws) {
    traceFrame(h, frame);
    h.glCallsThisFrame = drawLitDraws(h.opt.draws);
    midFrameBackbox(h);
    drawScreenLayer(h, frame);
    return;
  }

  // The host sets each object's material as it draws; the first of a frame is where the module
  // draws a table's own models.
  const float playfieldSpecular[4] = {0.3f, 0.3f, 0.3f, 1};
  glMaterialfv(GL_FRONT, GL_SPECULAR, playfieldSpecular);
  // Playfield: lit, texture on unit 0.
  unitTexture(h, 0, h.tex.playfield, GL_MODULATE, false);
  glColor4f(1, 1, 1, 1);
  traceFrame(h, frame);
  glCallList(h.lists.playfield);
  midFrameBackbox(h);

  // Markers: unlit and untextured, so their colours reach the picture unchanged.
  unitTexture(h, 0, 0, GL_MODULATE, false);
  glDisable(GL_LIGHTING);
  for (int i = 0; i < 5; ++i) {
    glColor4ub(kMarkers[i].r, kMarkers[i].g, kMarkers[i].b, 255);
    glCallList(h.lists.markers[i]);
  }
  glEnable(GL_LIGHTING);

  glColor3f(0.35f, 0.35f, 0.85f);
  glCallList(h.lists.walls);

  // Bumpers: metal on unit 0 (modulate) and the room sphere-mapped on unit 1 (added).
  unitTexture(h, 0, h.tex.metal, GL_MODULATE, false);
  unitTexture(h, 1, h.tex.envRoom, GL_ADD, true);
  glColor3f(0.9f, 0.35f, 0.25f);
  glCallList(h.lists.bumpers);
  // Chrome posts: only the sphere-mapped unit 1.
  unitTexture(h, 0, 0, GL_MODULATE, false);
  glColor3f(0.6f, 0.6f, 0.6f);
  glCallList(h.lists.posts);
  unitTexture(h, 1, 0, GL_MODULATE, false);

  // Transparent pieces: an invisible trigger and a partly transparent plastic.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glColor4f(1, 1, 1, 1);
  unitTexture(h, 0, h.tex.invisible, GL_MODULATE, false);
  glCallList(h.lists.trigger);
  unitTexture(h, 0, h.tex.plastic, GL_MODULATE, false);
  glCallList(h.lists.plastic);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);

  for (int b = 0; b < h.opt.balls; ++b) drawBall(h, frame, b);
  unitTexture(h, 0, 0, GL_MODULATE, false);

  drawScreenLayer(h, frame);
}

void drawBackbox(Host& h) {
  makeCurrent(h.backbox, "backbox");
  glViewport(0, 0, kBackboxWidth, kBackboxHeight);
  glClearColor(kBackboxClearColour[0] / 255.0f, kBackboxClearColour[1] / 255.0f, kBackboxClearColour[2] / 255.0f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kBackboxWidth, 0, kBackboxHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (h.opt.order.litBackbox) {
    // Lit as the simulator may draw it: light 0 straight at the glass, a material set.
    const float towardsViewer[4] = {0, 0, 1, 0}, white[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 1};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_POSITION, towardsViewer);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
    glMaterialfv(GL_FRONT, GL_AMBIENT, none);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
  } else {
    glDisable(GL_LIGHTING);
  }
  float k = std::fmin(kBackboxWidth / kBackglassWidth, kBackboxHeight / kBackglassHeight);
  glTranslatef(kBackboxWidth / 2.0f, kBackboxHeight / 2.0f, 0.0f);
  glScalef(k, k, 1.0f);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, h.tex.backglass);
  glColor3f(1, 1, 1);
  glCallList(h.lists.backglass);
  glDisable(GL_TEXTURE_2D);
  traceLine("swap backbox %d", SwapBuffers(h.backbox.dc) ? 1 : 0);
  // After a swap the back buffer is undefined: a driver may leave anything there. The simulator
  // leaves a colour no frame draws, so that a reader who comes too late sees it.
  makeCurrent(h.backbox, "backbox");
  glClearColor(1, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

// What the window shows, read through GDI: bottom row first, RGB.
bool captureWindow(HWND wnd, int w, int ht, std::vector<std::uint8_t>* rgb) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = ht;  // bottom-up
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC wdc = GetDC(wnd);
  HDC mdc = CreateCompatibleDC(wdc);
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = bmp && bits;
  if (ok) {
    HGDIOBJ old = SelectObject(mdc, bmp);
    ok = BitBlt(mdc, 0, 0, w, ht, wdc, 0, 0, SRCCOPY) != 0;
    GdiFlush();
    const std::uint8_t* src = static_cast<const std::uint8_t*>(bits);
    for (std::size_t p = 0; ok && p < std::size_t(w) * ht; ++p) {
      (*rgb)[p * 3 + 0] = src[p * 4 + 2];
      (*rgb)[p * 3 + 1] = src[p * 4 + 1];
      (*rgb)[p * 3 + 2] = src[p * 4 + 0];
    }
    SelectObject(mdc, old);
  }
  if (bmp) DeleteObject(bmp);
  DeleteDC(mdc);
  ReleaseDC(wnd, wdc);
  return ok;
}

// The back buffer as OpenGL drew it, or what the window shows, read through GDI (after the swap it
// includes whatever was drawn inside SwapBuffers; before it, the picture presented last).
enum class ShotSource { kBackBuffer, kWindow };
void writeShot(Host& h, int frame, const std::string& path, ShotSource source, const char* record = "shot") {
  const int w = int(h.reg.width), ht = int(h.reg.height);
  std::vector<std::uint8_t> pixels(std::size_t(w) * ht * 3);
  if (source == ShotSource::kWindow) {
    if (!captureWindow(h.main.wnd, w, ht, &pixels))
      fail(kExitGraphics, "cannot read the main window for screenshot %s (error %lu)", path.c_str(), GetLastError());
  } else {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, ht, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    GLenum err = glGetError();
    if (err != GL_NO_ERROR)
      fail(kExitGraphics, "glReadPixels failed for screenshot %s (GL error 0x%x)", path.c_str(), err);
  }
  std::string why;
  if (!writePngRgbBottomUp(path, pixels.data(), w, ht, &why))
    fail(kExitFile, "cannot write screenshot %s: %s", path.c_str(), why.c_str());
  traceLine("%s %d %s", record, frame, path.c_str());
}

void sendKey(int vk, bool down) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = WORD(vk);
  in.ki.wScan = WORD(MapVirtualKeyA(UINT(vk), MAPVK_VK_TO_VSC));
  in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  switch (vk) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT:
    case VK_HOME: case VK_END: case VK_INSERT: case VK_DELETE: case VK_RCONTROL: case VK_DIVIDE:
      in.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
      break;
    default:
      break;
  }
  if (SendInput(1, &in, sizeof in) != 1) fail(kExitCheck, "SendInput failed for key 0x%x (error %lu)", vk, GetLastError());
}

// ---------------------------------------------------------------- contexts in any order and number

void openBackbox(Host& h) {
  RECT player = {0, 0, int(h.reg.width), 0};
  if (h.main.wnd) GetWindowRect(h.main.wnd, &player);  // beside the player window, borders and all
  h.backbox.wnd = createWindow(kBackboxClass, kBackboxTitle, int(player.right), 0, kBackboxWidth, kBackboxHeight);
  ShowWindow(h.backbox.wnd, SW_SHOWNOACTIVATE);
  createContext(&h.backbox, "backbox");
  traceLine("context backbox created");
}

// The backglass picture in the backbox's own context; the player's is current again afterwards.
void prepareBackbox(Host& h) {
  makeCurrent(h.backbox, "backbox");
  Pixels glass = makeImage(256, 256, 3, [](int x, int y, std::uint8_t* o) {
    o[0] = std::uint8_t(x);
    o[1] = std::uint8_t(((x / 32 + y / 32) & 1) ? 200 : 60);
    o[2] = std::uint8_t(255 - y);
  });
  h.tex.backglass = loadTexture("Backglass", 256, 256, GL_RGB, glass.data());
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  h.lists.backglass = compileObject("backglass", rectangleXY(kBackglassWidth, kBackglassHeight));
  makeCurrent(h.main, "main");
}

void openThird(Host& h) {
  h.third.wnd = createWindow(kThirdClass, kThirdTitle, int(h.reg.width), kBackboxHeight, kBackboxWidth, kBackboxHeight);
  ShowWindow(h.third.wnd, SW_SHOWNOACTIVATE);
  createContext(&h.third, "third");
  traceLine("context third created");
}

// A window the module knows nothing of: cleared to a colour of its own and swapped.
void drawThird(Host& h) {
  makeCurrent(h.third, "third");
  glViewport(0, 0, kBackboxWidth, kBackboxHeight);
  glClearColor(0.2f, 0.6f, 0.2f, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  traceLine("swap third %d", SwapBuffers(h.third.dc) ? 1 : 0);
}

void closeWindow(GlWindow* w) {
  ReleaseDC(w->wnd, w->dc);
  DestroyWindow(w->wnd);
  *w = GlWindow{};
}

// The host's shutdown: the third window's context first, then the backbox's (with its own, the
// player's or no context current), then the player's.
void deleteContexts(Host& h) {
  if (h.third.rc) {
    makeCurrent(h.third, "third");
    traceLine("context third deleted %d", wglDeleteContext(h.third.rc) ? 1 : 0);
  }
  if (h.backbox.rc) {
    switch (h.opt.backboxDelete) {
      case Options::BackboxDelete::kOwnCurrent: makeCurrent(h.backbox, "backbox"); break;
      case Options::BackboxDelete::kPlayerCurrent: makeCurrent(h.main, "main"); break;
      case Options::BackboxDelete::kNoneCurrent: wglMakeCurrent(nullptr, nullptr); break;
    }
    traceLine("context backbox deleted %d", wglDeleteContext(h.backbox.rc) ? 1 : 0);
  }
  makeCurrent(h.main, "main");
  traceLine("context main deleted %d", wglDeleteContext(h.main.rc) ? 1 : 0);
  wglMakeCurrent(nullptr, nullptr);
  if (h.third.wnd) closeWindow(&h.third);
  if (h.backbox.wnd) closeWindow(&h.backbox);
  closeWindow(&h.main);
}

// The table file: opened (CreateFileA, or CreateFileW with --table-wide), read and closed; then its
// script runs in a new script engine, as the simulator runs a table it loads.
void openTable(const Options& o, const std::string& path) {
  HANDLE f;
  if (o.tableWide) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 1), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), n);
    f = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  } else {
    f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (f == INVALID_HANDLE_VALUE) fail(kExitFile, "cannot open table %s (error %lu)", path.c_str(), GetLastError());
  unsigned long long total = 0;
  char buf[65536];
  DWORD got = 0;
  std::vector<std::uint8_t> bytes;
  for (;;) {
    if (!ReadFile(f, buf, sizeof buf, &got, nullptr)) {
      DWORD e = GetLastError();
      CloseHandle(f);
      fail(kExitFile, "cannot read table %s (error %lu)", path.c_str(), e);
    }
    if (got == 0) break;
    total += got;
    bytes.insert(bytes.end(), buf, buf + got);
  }
  CloseHandle(f);
  traceLine("table %llu %s", total, path.c_str());
  stopScript();  // the previous table's engine goes
  std::string script, why;
  if (tableScript(bytes, &script, &why))
    startScript(script, [](const char* line) { traceLine("%s", line); });
  else
    traceLine("script none %s", why.c_str());
}

const char kEditorClass[] = "FuturePinballEditor";
const char kOtherProgramClass[] = "OtherProgram";

// The player window: borderless at the registry's size, bordered around a client of that size, or
// full screen (topmost, covering the monitor, whose mode the simulator sets to the registry's size).
void createPlayerWindow(Host& h) {
  const int w = int(h.reg.width), ht = int(h.reg.height);
  if (h.opt.playerWindow == PlayerWindow::kFullScreen) {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    if (sw != w || sh != ht) fail(kExitCheck, "full screen needs the registry's size %dx%d to be the screen's %dx%d", w, ht, sw, sh);
    h.main.wnd = createWindow(kMainClass, kMainTitle, 0, 0, sw, sh, WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                              WS_EX_TOPMOST);
  } else if (h.opt.playerWindow == PlayerWindow::kBordered) {
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    RECT r = {0, 0, w, ht};
    AdjustWindowRect(&r, style, FALSE);
    h.main.wnd = createWindow(kMainClass, kMainTitle, 0, 0, r.right - r.left, r.bottom - r.top, style);
  } else {
    h.main.wnd = createWindow(kMainClass, kMainTitle, 0, 0, w, ht);
  }
  ShowWindow(h.main.wnd, SW_SHOW);
  traceLine("shown %d", IsWindowVisible(h.main.wnd) ? 1 : 0);
}

void traceWindows(Host& h, const char* when) {
  traceLine("window %s main visible %d iconic %d foreground %d", when, IsWindowVisible(h.main.wnd) ? 1 : 0,
            IsIconic(h.main.wnd) ? 1 : 0, GetForegroundWindow() == h.main.wnd ? 1 : 0);
  if (h.editor) traceLine("window %s editor visible %d", when, IsWindowVisible(h.editor) ? 1 : 0);
}

void windowEvent(Host& h, const std::string& e) {
  int w = 0, ht = 0;
  if (e == "minimise") {
    ShowWindow(h.main.wnd, SW_MINIMIZE);
  } else if (e == "restore") {
    ShowWindow(h.main.wnd, SW_RESTORE);
  } else if (e == "alt-tab") {
    if (!h.otherProgram) {
      h.otherProgram = createWindow(kOtherProgramClass, "Another program", 40, 40, 200, 150,
                                    WS_OVERLAPPEDWINDOW);
    }
    ShowWindow(h.otherProgram, SW_SHOW);
    SetForegroundWindow(h.otherProgram);
  } else if (e == "alt-tab-back") {
    BringWindowToTop(h.main.wnd);
    SetForegroundWindow(h.main.wnd);
  } else if (std::sscanf(e.c_str(), "resize=%dx%d", &w, &ht) == 2) {
    RECT r = {0, 0, w, ht};
    AdjustWindowRect(&r, DWORD(GetWindowLongA(h.main.wnd, GWL_STYLE)), FALSE);
    SetWindowPos(h.main.wnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    // The host follows its window's size with its viewport.
    makeCurrent(h.main, "main");
    glViewport(0, 0, w, ht);
  }
  pumpMessages();
}

// What the host does before a frame during play, in this order: window events, script texts,
// timer calls, another table.
void playEvents(Host& h, int frame) {
  for (const FrameAction& a : h.opt.windowEvents)
    if (a.frame == frame) {
      windowEvent(h, a.what);
      traceLine("window-event %d %s", frame, a.what.c_str());
      traceWindows(h, "after-event");
    }
  for (const FrameAction& a : h.opt.scriptTexts)
    if (a.frame == frame) parseScriptText(a.what);
  for (const FrameAction& a : h.opt.scriptCalls)
    if (a.frame == frame) callScriptSub(a.what);
  for (const FrameAction& a : h.opt.secondTables)
    if (a.frame == frame) openTable(h.opt, a.what);
}

// One whole frame: keys due now, the main window (screenshot, swap), the backbox window.
void runFrame(Host& h, int frame, size_t* nextKey) {
  pumpMessages();
  while (*nextKey < h.opt.keys.size() && h.opt.keys[*nextKey].frame <= frame) {
    const KeyEvent& k = h.opt.keys[(*nextKey)++];
    sendKey(k.vk, k.down);
    traceLine("key %d %d %s %04x", frame, k.vk, k.down ? "down" : "up", unsigned(GetAsyncKeyState(k.vk)) & 0xFFFFu);
  }
  cueWiimoteSim(h.opt.wiimoteCues, frame);
  playEvents(h, frame);
  h.backboxThisFrame = h.backbox.rc && frame % h.opt.order.backboxEvery == 0;
  if (h.backboxThisFrame && h.opt.order.backbox == BackboxOrder::kBeforeMain) drawBackbox(h);
  drawMain(h, frame);
  for (const ShotRequest& s : h.opt.shots)
    if (s.frame == frame && !h.opt.shotAfterSwap) writeShot(h, frame, s.path, ShotSource::kBackBuffer);
  for (const ShotRequest& s : h.opt.shownShots)
    if (s.frame == frame) writeShot(h, frame, s.path, ShotSource::kWindow, "shot-shown");
  // The simulator does not look at the result (the module returns 0 for the first swap).
  traceLine("swap main %d", SwapBuffers(h.main.dc) ? 1 : 0);
  for (const ShotRequest& s : h.opt.shots)
    if (s.frame == frame && h.opt.shotAfterSwap) writeShot(h, frame, s.path, ShotSource::kWindow);
  for (const ShotRequest& s : h.opt.shots)
    if (s.frame == frame) {
      traceWiimoteShot(frame);
      break;
    }
  if (h.backboxThisFrame && h.opt.order.backbox == BackboxOrder::kAfterMain) drawBackbox(h);
  if (h.third.rc) drawThird(h);
  if (g_trace) std::fflush(g_trace);
}

// CPU time (user and kernel) the calling thread has used, in milliseconds.
double threadCpuMs() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto ms = [](const FILETIME& f) { return double((ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000.0; };
  return ms(kernel) + ms(user);
}

// Bytes in use in the process's Windows heaps (every DLL's and the program's own allocations on
// the Windows side; not what native libraries such as the OpenGL driver allocate), in MB.
double heapInUseMb() {
  HANDLE heaps[256];
  DWORD n = GetProcessHeaps(256, heaps);
  if (n > 256) n = 256;
  unsigned long long used = 0;
  for (DWORD i = 0; i < n; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY e{};
    while (HeapWalk(heaps[i], &e))
      if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) used += e.cbData;
    HeapUnlock(heaps[i]);
  }
  return double(used) / 1048576.0;
}

double nowMs() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return double(c.QuadPart) * 1000.0 / double(f.QuadPart);
}

// --bench-runs: the timed frames in runs by whether opengl32's glCallList is intercepted (begins
// with a jmp) at a frame's start. A run's first frame (right after the change) and its last (whose
// swap made the next change) are left out, so neither the change nor what it evicts is counted.
class BenchRuns {
 public:
  BenchRuns() {
    HMODULE gl = GetModuleHandleA("opengl32.dll");
    probe_ = gl ? reinterpret_cast<const unsigned char*>(GetProcAddress(gl, "glCallList")) : nullptr;
  }
  void frameStarts(int frame) {
    if (!probe_) return;
    const int state = *probe_ == 0xE9 ? 1 : 0;
    const double cpu = threadCpuMs(), wall = nowMs();
    if (state != state_) {
      close();
      state_ = state;
      first_ = frame;
      frames_ = 0;
    }
    if (++frames_ == 2) {  // the run's second frame starts: the counted frames begin
      cpuFrom_ = cpu;
      wallFrom_ = wall;
    }
    cpuLast_ = cpu;
    wallLast_ = wall;
  }
  void end() { close(); }

 private:
  // Frames 2 to n - 1 of the run's n: from the start of its second frame to the start of its last.
  void close() {
    if (state_ < 0 || frames_ < 3) return;
    const double kept = double(frames_ - 2);
    traceLine("bench-run hooks %d first %d frames %d cpu_ms %.4f wall_ms %.4f", state_, first_, frames_ - 2,
              (cpuLast_ - cpuFrom_) / kept, (wallLast_ - wallFrom_) / kept);
  }
  const unsigned char* probe_ = nullptr;
  int state_ = -1;
  int first_ = 0;
  int frames_ = 0;  // of the current run, so far
  double cpuFrom_ = 0, wallFrom_ = 0, cpuLast_ = 0, wallLast_ = 0;
};

// Options from FUTUREPINBALL_STANDIN_OPTIONS come before the command line's: a test can script a
// host that a player's launcher starts with no arguments at all.
std::vector<std::string> argumentsWithEnvironment(int argc, char** argv) {
  std::vector<std::string> args = {argc > 0 ? argv[0] : "FuturePinball.exe"};
  char env[8192];
  DWORD n = GetEnvironmentVariableA("FUTUREPINBALL_STANDIN_OPTIONS", env, sizeof env);
  if (n > 0 && n < sizeof env) {
    std::wstring wide(n + 2, L'\0');
    int w = MultiByteToWideChar(CP_ACP, 0, env, int(n), &wide[2], int(n));
    wide[0] = L'x';  // a program name for the splitter
    wide[1] = L' ';
    wide.resize(2 + size_t(w > 0 ? w : 0));
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(wide.c_str(), &count);
    for (int i = 1; split && i < count; ++i) {
      char buf[4096];
      int len = WideCharToMultiByte(CP_ACP, 0, split[i], -1, buf, sizeof buf, nullptr, nullptr);
      if (len > 0) args.emplace_back(buf);
    }
    if (split) LocalFree(split);
  }
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

std::string lowerCommandLine() {
  std::string s = GetCommandLineA();
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// --wiimote-sim: WiimoteSim.dll (beside the host) serves two simulated Wiimotes to ZAX.dll.
HMODULE g_wiimoteSim = nullptr;

void startWiimoteSim(const std::string& settings) {
  g_wiimoteSim = LoadLibraryA("WiimoteSim.dll");
  if (!g_wiimoteSim) fail(kExitFile, "cannot load WiimoteSim.dll (error %lu)", GetLastError());
  using StartFn = int (*)(HMODULE, const char*);
  auto start = reinterpret_cast<StartFn>(reinterpret_cast<void*>(GetProcAddress(g_wiimoteSim, "wiisim_start")));
  const int redirected = start ? start(GetModuleHandleA("ZAX.dll"), settings.c_str()) : -1;
  traceLine("wiimote-sim start %d", redirected);
  if (redirected < 0) fail(kExitCheck, "the simulated Wiimotes did not start");
}

void traceWiimoteSim(const char* when) {
  if (!g_wiimoteSim) return;
  using ReportFn = int (*)(char*, int);
  auto report = reinterpret_cast<ReportFn>(reinterpret_cast<void*>(GetProcAddress(g_wiimoteSim, "wiisim_report")));
  char text[2048] = "";
  if (report) report(text, sizeof text);
  for (char* line = std::strtok(text, "\n"); line; line = std::strtok(nullptr, "\n"))
    traceLine("wiimote-sim %s %s", when, line);
}

// Cues due before this frame; each shot then records the head path's time it shows.
size_t g_nextWiimoteCue = 0;

void cueWiimoteSim(const std::vector<WiimoteCue>& cues, int frame) {
  size_t* nextCue = &g_nextWiimoteCue;
  if (!g_wiimoteSim) return;
  using CueFn = int (*)(const char*);
  auto cue = reinterpret_cast<CueFn>(reinterpret_cast<void*>(GetProcAddress(g_wiimoteSim, "wiisim_cue")));
  while (*nextCue < cues.size() && cues[*nextCue].frame <= frame) {
    const WiimoteCue& c = cues[(*nextCue)++];
    const int r = cue ? cue(c.cue.c_str()) : -1;
    traceLine("wiimote-sim cue %d %s %d", frame, c.cue.c_str(), r);
    if (r != 0) fail(kExitCheck, "the simulated Wiimotes refused the cue '%s'", c.cue.c_str());
  }
}

void traceWiimoteShot(int frame) {
  if (!g_wiimoteSim) return;
  using PathMsFn = double (*)();
  auto pathMs = reinterpret_cast<PathMsFn>(reinterpret_cast<void*>(GetProcAddress(g_wiimoteSim, "wiisim_path_ms")));
  if (pathMs) traceLine("wiimote-sim shot %d path-ms %.1f", frame, pathMs());
}

void stopWiimoteSim() {
  if (!g_wiimoteSim) return;
  using StopFn = void (*)();
  auto stop = reinterpret_cast<StopFn>(reinterpret_cast<void*>(GetProcAddress(g_wiimoteSim, "wiisim_stop")));
  if (stop) stop();
}

int main(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  Host h;
  std::string error;
  const std::vector<std::string> args = argumentsWithEnvironment(argc, argv);
  std::vector<const char*> argp;
  for (const std::string& a : args) argp.push_back(a.c_str());
  if (!parseOptions(int(argp.size()), argp.data(), &h.opt, &error)) {
    std::fprintf(stderr, "FuturePinball: %s\n%s", error.c_str(), usageText());
    return kExitUsage;
  }
  if (h.opt.help) {
    std::fputs(usageText(), stdout);
    return kExitOk;
  }
  // The simulator looks for "/play" anywhere on its command line, in any case.
  h.opt.play = h.opt.play || lowerCommandLine().find("/play") != std::string::npos;

  if (!h.opt.tracePath.empty()) {
    g_trace = std::fopen(h.opt.tracePath.c_str(), "w");
    if (!g_trace) fail(kExitFile, "cannot write trace %s: %s", h.opt.tracePath.c_str(), std::strerror(errno));
  }
  traceLine("standin-trace 1");
  traceLine("cmdline %s", GetCommandLineA());

  // Modules present when the host's own code starts.
  std::vector<std::string> watched = {"ZAX.dll"};
  for (const auto* names : {&h.opt.expectModules, &h.opt.expectNoModules, &h.opt.unloadModules})
    for (const std::string& n : *names) {
      bool seen = false;
      for (const std::string& w : watched) seen = seen || lstrcmpiA(w.c_str(), n.c_str()) == 0;
      if (!seen) watched.push_back(n);
    }
  for (const std::string& n : watched) traceLine("module %s %d", n.c_str(), GetModuleHandleA(n.c_str()) ? 1 : 0);
  for (const std::string& n : h.opt.expectModules)
    if (!GetModuleHandleA(n.c_str())) fail(kExitCheck, "module %s is not loaded in the host process", n.c_str());
  for (const std::string& n : h.opt.expectNoModules)
    if (GetModuleHandleA(n.c_str())) fail(kExitCheck, "module %s is loaded in the host process", n.c_str());

  if (h.opt.wiimoteSimOn) startWiimoteSim(h.opt.wiimoteSim);
  size_t nextKey = 0;
  int drawn = 0;

  prepareRegistry(h.opt);
  h.reg = readHostSettings();
  traceLine("registry ArcadeCameraX %d", int(h.reg.arcadeCameraX));
  traceLine("registry ArcadeCameraY %d", int(h.reg.arcadeCameraY));
  traceLine("registry ArcadeCameraZ %d", int(h.reg.arcadeCameraZ));
  traceLine("registry RotateDegrees %u", h.reg.rotateDegrees);
  traceLine("registry Height %u", h.reg.height);
  traceLine("registry Width %u", h.reg.width);
  traceLine("registry ArcadeMode %u", h.reg.arcadeMode);
  if (h.reg.width < 16 || h.reg.width > 8192 || h.reg.height < 16 || h.reg.height > 8192)
    fail(kExitCheck, "registry window size %ux%u is out of range", h.reg.width, h.reg.height);
  h.arcade = h.reg.arcadeMode != 0;
  if (h.arcade) {
    h.camera[0] = h.reg.cameraX();
    h.camera[1] = h.reg.cameraY();
    h.camera[2] = h.reg.cameraZ();
  } else {
    const double* c = h.opt.camera ? h.opt.cameraPos : kPerspectiveCamera;
    for (int i = 0; i < 3; ++i) h.camera[i] = c[i];
  }
  if (h.camera[0] == 0 && h.camera[2] == 0) fail(kExitCheck, "the camera must not look straight down");
  traceLine("mode %s", h.arcade ? "arcade" : "perspective");
  traceLine("camera %.9g %.9g %.9g", h.camera[0], h.camera[1], h.camera[2]);

  // Play sessions, each from the player window's creation to its destruction (the simulator's
  // editor may start another); what a session makes starts afresh. (Its body is not indented.)
  for (int session = 0; session < h.opt.sessions; ++session) {
  const int firstFrame = session * h.opt.frames;
  h.tex = Textures{};
  h.lists = Lists{};
  h.dmd = Dmd{};
  h.mainViewportSet = false;
  // The player window, shown as the simulator shows it; or first its editor, and the player window
  // once the table is open.
  if (h.opt.editorWindow) {
    if (!h.editor) h.editor = createWindow(kEditorClass, "Future Pinball", 0, 0, 640, 480, WS_OVERLAPPEDWINDOW);
    ShowWindow(h.editor, SW_SHOW);
    traceLine("editor shown %d", IsWindowVisible(h.editor) ? 1 : 0);
  } else {
    createPlayerWindow(h);
  }

  if (h.opt.resourcesBeforeTable) readOwnResources(h.opt, &h.shader514, &h.shader515);
  // The table file: opened, read and closed before the player's contexts exist.
  if (!h.opt.tablePath.empty()) openTable(h.opt, h.opt.tablePath);
  if (h.opt.editorWindow) createPlayerWindow(h);
  // The simulator's own physics document and shaders, read from its executable after the table.
  readOwnResources(h.opt, &h.shader514, &h.shader515);

  // Both contexts exist before the first frame: the main window's first, then the backbox's (or
  // as --backbox-context says), then a third window's.
  const bool backboxNow = h.opt.backbox && h.opt.backboxAtFrame < 0;
  if (backboxNow && h.opt.backboxFirst) openBackbox(h);
  createContext(&h.main, "main");
  traceLine("context main created");
  if (backboxNow && !h.opt.backboxFirst) openBackbox(h);
  if (h.opt.thirdContext) openThird(h);
  pumpMessages();

  makeCurrent(h.main, "main");
  h.activeTexture = reinterpret_cast<PFNGLACTIVETEXTUREPROC>(reinterpret_cast<void*>(wglGetProcAddress("glActiveTexture")));
  if (!h.activeTexture) fail(kExitGraphics, "OpenGL offers no glActiveTexture");
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  traceLine("gl %s", renderer ? renderer : "?");

  // Font first: its texture is object 1, its glyphs lists 1..224.
  FontAtlas atlas;
  if (!buildFontAtlas(&atlas)) fail(kExitGraphics, "cannot draw the font's glyphs");
  traceLine("font %d %d %.1f %s", atlas.ascentTexels, atlas.descentTexels,
            double(atlas.advance['M' - kFontFirstByte]), atlas.face.c_str());
  // Mipmapped down to level 1 (16-texel cells): the menu draws its labels at about half a texel
  // per pixel.
  h.tex.font = loadTexture("", kFontAtlasWidth, kFontTextureHeight, GL_RGBA, atlas.rgba.data(), true);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1);
  if (h.tex.font != 1) fail(kExitGraphics, "the font texture is object %u, not 1", h.tex.font);
  compileFont(atlas);
  loadTableTextures(&h.tex);
  if (h.opt.texturesAtPageStart) generateTexturesAtPageStart();
  if (h.opt.dmd) {
    const std::vector<std::uint8_t> dots = dmdImage();
    h.dmd.texture = loadTexture("DMD", kDmdColumns * kDmdDotPixels, kDmdRows * kDmdDotPixels, GL_RGB, dots.data());
    if (h.shader514.empty() || h.shader515.empty())
      fail(kExitCheck, "no shader resources to draw the dot-matrix display with");
    std::string why;
    if (!buildDmdProgram(h.shader514, h.shader515, &h.dmd, &why))
      fail(kExitGraphics, "cannot build the dot-matrix display's program: %s", why.c_str());
    traceLine("dmd program %u", h.dmd.program);
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  compileTable(&h.lists);
  SceneCalls sceneCalls;
  sceneCalls.activeTexture = h.activeTexture;
  sceneCalls.loadTexture = loadTexture;
  sceneCalls.compileObject = compileObject;
  sceneCalls.trace = traceLine;
  if (h.opt.scene == Scene::kRenderer) {
    g_clientActiveTexture = reinterpret_cast<PFNGLCLIENTACTIVETEXTUREPROC>(
        reinterpret_cast<void*>(wglGetProcAddress("glClientActiveTexture")));
    if (!g_clientActiveTexture) fail(kExitGraphics, "OpenGL offers no glClientActiveTexture");
    g_clientActiveTexture(GL_TEXTURE1);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    g_clientActiveTexture(GL_TEXTURE0);
    RendererSceneOptions so;
    so.ballVariants = h.opt.ballVariants;
    so.rotateDegrees = h.reg.rotateDegrees;
    so.ballSway = h.opt.ballSway;
    prepareRendererScene(sceneCalls, so);
  } else if (h.opt.scene == Scene::kMaterials) {
    prepareMaterialScene(sceneCalls);
  } else if (h.opt.scene == Scene::kLitDraws) {
    prepareLitDraws(sceneCalls);
  }

  // Fixed state of the table's lights and materials.
  const float ambient0[4] = {0.25f, 0.25f, 0.25f, 1}, diffuse0[4] = {0.85f, 0.85f, 0.8f, 1},
              specular0[4] = {0.6f, 0.6f, 0.6f, 1}, diffuse1[4] = {0.35f, 0.3f, 0.2f, 1};
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient0);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse0);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular0);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse1);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHT1);
  glEnable(GL_COLOR_MATERIAL);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  const float matSpecular[4] = {0.3f, 0.3f, 0.3f, 1};
  glMaterialfv(GL_FRONT, GL_SPECULAR, matSpecular);
  glEnable(GL_NORMALIZE);
  glShadeModel(GL_SMOOTH);

  if (backboxNow) prepareBackbox(h);

  // Frames.
  g_currentWhenChanged = h.opt.order.currentWhenChanged;
  double sum = 0, cpuSum = 0;
  long long glCalls = 0;
  int timed = 0;
  const int warmup = h.opt.frames >= 20 ? 10 : h.opt.frames / 2;
  // The thread's CPU time is read once at each end of the timed frames: Wine counts it in 10 ms
  // ticks, so one reading per frame would put a tick's error into every frame.
  double cpuFrom = 0;
  BenchRuns runs;
  // Past the frames asked for, a run waiting for a file goes on until it exists (or its cap).
  auto moreFrames = [&h, firstFrame](int frame) {
    if (h.opt.frames == 0 || frame < firstFrame + h.opt.frames) return true;
    return !h.opt.untilFile.empty() && frame < firstFrame + h.opt.untilFrames &&
           GetFileAttributesA(h.opt.untilFile.c_str()) == INVALID_FILE_ATTRIBUTES;
  };
  for (int frame = firstFrame; !g_quit && moreFrames(frame); ++frame) {
    if (h.opt.backbox && frame - firstFrame == h.opt.backboxAtFrame) {
      openBackbox(h);
      prepareBackbox(h);
    }
    if (h.opt.bench && frame - firstFrame == warmup) cpuFrom = threadCpuMs();
    if (h.opt.benchRuns && frame - firstFrame >= warmup) runs.frameStarts(frame);
    double t0 = nowMs();
    runFrame(h, frame, &nextKey);
    h.lastFrameMs = nowMs() - t0;
    if (h.opt.frameMs > 0 && h.lastFrameMs < h.opt.frameMs) Sleep(static_cast<DWORD>(h.opt.frameMs - h.lastFrameMs));
    if (frame - firstFrame >= warmup) {
      glCalls += h.glCallsThisFrame;
      sum += h.lastFrameMs;
      ++timed;
    }
    ++drawn;
  }
  if (h.opt.bench && timed > 0) cpuSum = threadCpuMs() - cpuFrom;
  if (h.opt.benchRuns) runs.end();
  for (; nextKey < h.opt.keys.size(); ++nextKey)  // never leave a key held down
    if (!h.opt.keys[nextKey].down) sendKey(h.opt.keys[nextKey].vk, false);

  // Unloading a module mid-run: it must be gone afterwards and the host must go on drawing.
  if (!h.opt.unloadModules.empty()) {
    for (const std::string& n : h.opt.unloadModules) {
      HMODULE m = GetModuleHandleA(n.c_str());
      if (!m) fail(kExitCheck, "module %s is not loaded, cannot unload it", n.c_str());
      // The reference the launcher took. The module's worker threads keep it loaded until they
      // have ended, so it may go a little later; what still holds it after that (plug-ins that
      // import from it) is let go as well.
      FreeLibrary(m);
      const double freed = nowMs();
      int waits = 0;
      for (; waits < 400 && GetModuleHandleA(n.c_str()); ++waits) Sleep(50);
      const double held = waits ? nowMs() - freed : 0.0;
      for (int i = 0; i < 64 && GetModuleHandleA(n.c_str()); ++i) FreeLibrary(m);
      bool gone = GetModuleHandleA(n.c_str()) == nullptr;
      traceLine("unload %s %s", n.c_str(), gone ? "ok" : "failed");
      traceLine("unload-held %s %d", n.c_str(), static_cast<int>(held));
      if (!gone) fail(kExitCheck, "module %s is still loaded after FreeLibrary", n.c_str());
    }
    runFrame(h, drawn, &nextKey);
    ++drawn;
  }

  traceWiimoteSim("playing");
  traceWindows(h, "end");

  if (h.opt.bench) {
    // Resident memory after the frames (the working set; Wine reads it from the process's status).
    PROCESS_MEMORY_COUNTERS mem{};
    mem.cb = sizeof mem;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &mem, sizeof mem)) mem = {};
    const double rssMb = double(mem.WorkingSetSize) / 1048576.0, peakMb = double(mem.PeakWorkingSetSize) / 1048576.0;
    const double heapMb = heapInUseMb();
    traceLine("bench frames %d timed %d mean_ms %.4f cpu_ms %.4f host_gl_calls %.1f rss_mb %.1f peak_rss_mb %.1f heap_mb %.1f",
              drawn, timed, timed ? sum / timed : 0.0, timed ? cpuSum / timed : 0.0,
              timed ? double(glCalls) / timed : 0.0, rssMb, peakMb, heapMb);
    std::printf("standin-bench frames=%d timed=%d mean_ms=%.4f cpu_ms=%.4f host_gl_calls=%.1f rss_mb=%.1f "
                "peak_rss_mb=%.1f heap_mb=%.1f\n",
                drawn, timed, timed ? sum / timed : 0.0, timed ? cpuSum / timed : 0.0,
                timed ? double(glCalls) / timed : 0.0, rssMb, peakMb, heapMb);
  }

  // Shutdown as the simulator does it: the backbox context is deleted while it is current (or as
  // --backbox-delete says), then the main window's.
  deleteContexts(h);
  stopScript();  // the session's table script goes with it
  }
  if (h.otherProgram) DestroyWindow(h.otherProgram);
  if (h.editor) DestroyWindow(h.editor);
  traceWiimoteSim("stopped");
  stopWiimoteSim();
  stopScript();
  traceLine("end %d", drawn);
  if (g_trace && std::fclose(g_trace) != 0) {
    g_trace = nullptr;
    fail(kExitFile, "cannot finish trace %s", h.opt.tracePath.c_str());
  }
  return kExitOk;
}
