#pragma once
// The OpenGL values the overlay draws with. It calls OpenGL through the module's one table of entry
// points (platform/platform_gl.h): the real pointers of the intercepted functions, so it never
// re-enters a hook.
#include <cstdint>

#include "platform/platform_gl.h"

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

}  // namespace hud
