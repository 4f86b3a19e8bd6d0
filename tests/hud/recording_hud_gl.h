/*
 * recordingGl starts from a zeroed table and fills only the members the HUD drawing path calls, so
 * any other member stays null. Text, colour and vertex calls append to three shared vectors, which
 * a test reads after drawing and has to clear itself between cases. Everything else does nothing,
 * and matrix queries read back zeros.
 */
#pragma once
// A stand-in for the real-pointer table that records what the HUD draws without a context: the
// glyph strings given to glCallLists, the colours and the 2D vertices; the rest does nothing.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hud/hud_gl.h"
#include "platform/platform_gl.h"

namespace hud_text_test {

inline std::vector<std::string> gTexts;
inline std::vector<std::vector<uint8_t>> gColours;
inline std::vector<std::pair<float, float>> gVertices;
// Each call stores the n bytes at lists as one string, so the type argument is ignored and every
// list index counts as one character.
inline void ZAX_APIENTRY recCallLists(int32_t n, uint32_t, const void* lists) {
  gTexts.emplace_back(static_cast<const char*>(lists), static_cast<size_t>(n));
}
inline void ZAX_APIENTRY recColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { gColours.push_back({r, g, b, a}); }
inline void ZAX_APIENTRY recVertex(float x, float y) { gVertices.emplace_back(x, y); }
// A modelview matrix query fills 16 floats; every other query fills 4, so a caller's buffer for
// either size gets fully zeroed.
inline void ZAX_APIENTRY recGetFloatv(uint32_t pname, float* out) {
  std::memset(out, 0, (pname == hud::glc::kModelviewMatrix ? 16 : 4) * sizeof(float));
}
inline void ZAX_APIENTRY nop3f(float, float, float) {}
inline void ZAX_APIENTRY nopU(uint32_t) {}
inline void ZAX_APIENTRY nop() {}
inline void ZAX_APIENTRY nopM(const float*) {}
inline void ZAX_APIENTRY nopOrtho(double, double, double, double, double, double) {}
inline void ZAX_APIENTRY nopUU(uint32_t, uint32_t) {}
inline void ZAX_APIENTRY nopUF(uint32_t, float) {}

// Several members share one no-op by signature, assigned in a chain.
inline platform::RealPointers recordingGl() {
  platform::RealPointers g{};
  g.glCallLists = recCallLists;
  g.glTranslatef = g.glScalef = nop3f;
  g.glMatrixMode = g.glEnable = g.glDisable = g.glBegin = g.glClear = g.glPushAttrib = g.glDepthFunc = g.glListBase = nopU;
  g.glPushMatrix = g.glPopMatrix = g.glLoadIdentity = g.glPopAttrib = g.glEnd = nop;
  g.glMultMatrixf = g.glColor4fv = g.glLoadMatrixf = nopM;
  g.glOrtho = nopOrtho;
  g.glBindTexture = g.glBlendFunc = nopUU;
  g.glAlphaFunc = nopUF;
  g.glColor4ub = recColor;
  g.glGetFloatv = recGetFloatv;
  g.glVertex2f = recVertex;
  return g;
}

}  // namespace hud_text_test
