#pragma once
// The OpenGL entry points the overlay draws with. Several of them are intercepted in the module;
// the overlay must reach the real functions, never the hooks, so the module points the intercepted
// entries at the real pointers of the interception table (see useRealPointers in the module wiring).
// By default every entry is the plain OpenGL function, which is what native builds and tests use.
#include <cstdint>

#if defined(_WIN32)
#define HUD_APIENTRY __stdcall
#else
#define HUD_APIENTRY
#endif

namespace hud {

namespace glc {
constexpr uint32_t kModelview = 0x1700;
constexpr uint32_t kProjection = 0x1701;
constexpr uint32_t kModelviewMatrix = 0x0BA6;
constexpr uint32_t kCurrentColor = 0x0B00;
constexpr uint32_t kAllAttribBits = 0x000FFFFF;
constexpr uint32_t kCurrentBit = 0x00000001;
constexpr uint32_t kListBit = 0x00020000;
constexpr uint32_t kDepthBufferBit = 0x00000100;
constexpr uint32_t kLighting = 0x0B50;
constexpr uint32_t kBlend = 0x0BE2;
constexpr uint32_t kAlphaTest = 0x0BC0;
constexpr uint32_t kCullFace = 0x0B44;
constexpr uint32_t kTexture2D = 0x0DE1;
constexpr uint32_t kDepthTest = 0x0B71;
constexpr uint32_t kStencilTest = 0x0B90;
constexpr uint32_t kAlways = 0x0207;
constexpr uint32_t kNever = 0x0200;
constexpr uint32_t kGreater = 0x0204;
constexpr uint32_t kSrcAlpha = 0x0302;
constexpr uint32_t kOneMinusSrcAlpha = 0x0303;
constexpr uint32_t kOne = 1;
constexpr uint32_t kUnsignedByte = 0x1401;
constexpr uint32_t kQuads = 0x0007;
constexpr uint32_t kTriangles = 0x0004;
constexpr uint32_t kTriangleFan = 0x0006;
constexpr uint32_t kLines = 0x0001;
constexpr uint32_t kLineLoop = 0x0002;
constexpr uint32_t kPolygon = 0x0009;
}  // namespace glc

struct HudGl {
  // Intercepted in the module: must be the real pointers there.
  void(HUD_APIENTRY* CallLists)(int32_t n, uint32_t type, const void* lists);
  void(HUD_APIENTRY* Translatef)(float x, float y, float z);
  void(HUD_APIENTRY* Scalef)(float x, float y, float z);
  void(HUD_APIENTRY* MatrixMode)(uint32_t mode);
  void(HUD_APIENTRY* PushMatrix)();
  void(HUD_APIENTRY* PopMatrix)();
  void(HUD_APIENTRY* LoadIdentity)();
  void(HUD_APIENTRY* MultMatrixf)(const float* m);
  void(HUD_APIENTRY* Ortho)(double l, double r, double b, double t, double n, double f);
  void(HUD_APIENTRY* BindTexture)(uint32_t target, uint32_t texture);
  void(HUD_APIENTRY* Enable)(uint32_t cap);
  void(HUD_APIENTRY* Disable)(uint32_t cap);
  void(HUD_APIENTRY* Color4ub)(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  void(HUD_APIENTRY* Color4fv)(const float* rgba);
  void(HUD_APIENTRY* BlendFunc)(uint32_t s, uint32_t d);
  void(HUD_APIENTRY* AlphaFunc)(uint32_t func, float ref);
  void(HUD_APIENTRY* Begin)(uint32_t mode);
  void(HUD_APIENTRY* Clear)(uint32_t mask);
  // Not intercepted.
  void(HUD_APIENTRY* PushAttrib)(uint32_t mask);
  void(HUD_APIENTRY* PopAttrib)();
  void(HUD_APIENTRY* DepthFunc)(uint32_t func);
  void(HUD_APIENTRY* ListBase)(uint32_t base);
  void(HUD_APIENTRY* GetFloatv)(uint32_t pname, float* out);
  void(HUD_APIENTRY* LoadMatrixf)(const float* m);
  void(HUD_APIENTRY* End)();
  void(HUD_APIENTRY* Vertex2f)(float x, float y);
};

// The table in use.
HudGl& hudGl();
// The plain OpenGL entry points (the default table).
HudGl plainHudGl();

}  // namespace hud
