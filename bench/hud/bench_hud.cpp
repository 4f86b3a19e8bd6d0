// The overlay of a frame with the menu shown: 30 marked-up menu rows and 10 messages, drawn with a
// real Mesa context and the host-style test font. Reports CPU time per frame and the number of
// OpenGL calls per drawn character (all calls of the frame divided by the visible characters).
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "gl_test_context.h"
#include "hud/hud_frame.h"
#include "hud/hud_gl.h"
#include "platform/platform_gl.h"
#include "hud/hud_markup.h"
#include "hud/hud_menu_items.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_overlay.h"
#include "platform/platform_screen_messages.h"
#include "settings/settings_records.h"

namespace {

// gReal keeps the system's GL table so the counting wrappers can forward to it; gCalls counts
// every call that passes through the counting table.
platform::RealPointers gReal;
long gCalls = 0;

// A counting wrapper for every entry of the table.
#define COUNT0(name) +[]() { ++gCalls; gReal.name(); }
// The lambdas capture nothing, so the unary plus turns each one into a plain function pointer that
// the table can store.
#define COUNT1(name, T1) +[](T1 a) { ++gCalls; gReal.name(a); }
#define COUNT2(name, T1, T2) +[](T1 a, T2 b) { ++gCalls; gReal.name(a, b); }
#define COUNT3(name, T1, T2, T3) +[](T1 a, T2 b, T3 c) { ++gCalls; gReal.name(a, b, c); }

// Only the entries listed here are set; every other entry stays value-initialised.
platform::RealPointers countingTable() {
  platform::RealPointers t{};
  t.glCallLists = COUNT3(glCallLists, int32_t, uint32_t, const void*);
  t.glTranslatef = COUNT3(glTranslatef, float, float, float);
  t.glScalef = COUNT3(glScalef, float, float, float);
  t.glMatrixMode = COUNT1(glMatrixMode, uint32_t);
  t.glPushMatrix = COUNT0(glPushMatrix);
  t.glPopMatrix = COUNT0(glPopMatrix);
  t.glLoadIdentity = COUNT0(glLoadIdentity);
  t.glMultMatrixf = COUNT1(glMultMatrixf, const float*);
  // glOrtho and glColor4ub are written out by hand because the macros take at most three
  // arguments.
  t.glOrtho = +[](double l, double r, double b, double tp, double n, double f) {
    ++gCalls;
    gReal.glOrtho(l, r, b, tp, n, f);
  };
  t.glBindTexture = COUNT2(glBindTexture, uint32_t, uint32_t);
  t.glEnable = COUNT1(glEnable, uint32_t);
  t.glDisable = COUNT1(glDisable, uint32_t);
  t.glColor4ub = +[](uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    ++gCalls;
    gReal.glColor4ub(r, g, b, a);
  };
  t.glColor4fv = COUNT1(glColor4fv, const float*);
  t.glBlendFunc = COUNT2(glBlendFunc, uint32_t, uint32_t);
  t.glAlphaFunc = COUNT2(glAlphaFunc, uint32_t, float);
  t.glBegin = COUNT1(glBegin, uint32_t);
  t.glClear = COUNT1(glClear, uint32_t);
  t.glPushAttrib = COUNT1(glPushAttrib, uint32_t);
  t.glPopAttrib = COUNT0(glPopAttrib);
  t.glDepthFunc = COUNT1(glDepthFunc, uint32_t);
  t.glListBase = COUNT1(glListBase, uint32_t);
  t.glGetFloatv = COUNT2(glGetFloatv, uint32_t, float*);
  t.glLoadMatrixf = COUNT1(glLoadMatrixf, const float*);
  t.glEnd = COUNT0(glEnd);
  t.glVertex2f = COUNT2(glVertex2f, float, float);
  return t;
}

// The menu rows are formatted into these buffers before showRows runs, and each item is given its
// buffer's address.
char gRows[30][160];
long gVisibleChars = 0;

// The menu page: 30 information rows and the list's end.
hud::CMenuBase* gPage[31];
// The items are static and created only on the first call, so later benchmark runs reuse them.
// Every row gets overlay kind 3, the CMenuLast sentinel goes at index 30, and row 3 is the
// selected one.
void showRows() {
  static hud::CMenuLast end;
  static hud::CMenuInfo* rows[30];
  for (int i = 0; i < 30; ++i) {
    if (!rows[i]) rows[i] = new hud::CMenuInfo(gRows[i]);
    rows[i]->overlayKind = 3;
    gPage[i] = rows[i];
  }
  gPage[30] = &end;
  hud::currentList = gPage;
  hud::selectedIndex = 3;
  hud::menuVisible = true;
}

// Counts the characters other than spaces that remain after the markup is stripped, using a
// 2048-byte local buffer.
long visibleChars(const char* text) {
  char buf[2048];
  char* start = hud::hudStripMarkup(text, buf, buf + sizeof buf);
  long n = 0;
  for (char* p = start; p < buf + sizeof buf; ++p) n += *p != ' ';
  return n;
}

void BM_OverlayFrame(benchmark::State& state) {
  testsupport::GlTestContext ctx(1920, 1080);
  if (!ctx.ok() || !testsupport::buildTestFont()) {
    state.SkipWithError("no GL context");
    return;
  }
  // Argument 1 adds a glFinish to each frame, so the timing includes the GPU work.
  const bool finish = state.range(0) != 0;
  hud::setHostScreen(1920, 1080, 0);
  settings::globalBlock().tvSize = 1.0;  // no cabinet preview: text only
  gVisibleChars = 0;
  for (int i = 0; i < 30; ++i) {
    // For row 2 this gives "#-Row 2:#r165##+ #cfff#2.500#r65##- inch".
    std::snprintf(gRows[i], sizeof gRows[i], "#-Row %d:#r165##+ #cfff#%.3f#r65##- inch", i, i * 1.25);
    gVisibleChars += visibleChars(gRows[i]);
  }
  showRows();
  // The counting table goes in only after setup, so the calls made while building the context and
  // the font are not counted.
  gReal = platform::systemGl();
  platform::real() = countingTable();
  long frames = 0;
  gCalls = 0;
  long messageChars = 0;
  for (auto _ : state) {
    // The messages are cleared and posted again every frame, so each frame draws the same ten.
    platform::clearMessages();
    for (int m = 0; m < 10; ++m) {
      platform::hudMessage(540, 300 + 20 * m, 3.0f, true, 100000, "#c2a2#Force Arcade Mode: ON %d#m0#", m);
    }
    // The message characters are counted once, on the first frame, using message 0's text. Every m
    // from 0 to 9 is a single digit, so all ten messages have the same length.
    if (frames == 0) {
      for (int m = 0; m < 10; ++m) messageChars += visibleChars("#c2a2#Force Arcade Mode: ON 0#m0#");
    }
    hud::hudBeginFrame();
    hud::drawOverlay();
    hud::hudEndFrame();
    if (finish) glFinish();
    ++frames;
  }
  // The real table is restored before the counters are computed and before later runs.
  platform::real() = gReal;
  const double chars = static_cast<double>(gVisibleChars + messageChars);
  state.counters["gl_calls_per_frame"] = static_cast<double>(gCalls) / frames;
  state.counters["chars_per_frame"] = chars;
  // The calls per frame divided by the visible characters of one frame, the 30 rows plus the 10
  // messages.
  state.counters["gl_calls_per_char"] = static_cast<double>(gCalls) / frames / chars;
  hud::menuVisible = false;
  hud::currentList = nullptr;
}
BENCHMARK(BM_OverlayFrame)->Arg(0)->Arg(1)->ArgName("glFinish")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
