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
#include "hud/hud_markup.h"
#include "hud/hud_menu_items.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_overlay.h"
#include "settings/settings_records.h"

namespace {

hud::HudGl gReal;
long gCalls = 0;

// A counting wrapper for every entry of the table.
#define COUNT0(name) +[]() { ++gCalls; gReal.name(); }
#define COUNT1(name, T1) +[](T1 a) { ++gCalls; gReal.name(a); }
#define COUNT2(name, T1, T2) +[](T1 a, T2 b) { ++gCalls; gReal.name(a, b); }
#define COUNT3(name, T1, T2, T3) +[](T1 a, T2 b, T3 c) { ++gCalls; gReal.name(a, b, c); }

hud::HudGl countingTable() {
  hud::HudGl t{};
  t.CallLists = COUNT3(CallLists, int32_t, uint32_t, const void*);
  t.Translatef = COUNT3(Translatef, float, float, float);
  t.Scalef = COUNT3(Scalef, float, float, float);
  t.MatrixMode = COUNT1(MatrixMode, uint32_t);
  t.PushMatrix = COUNT0(PushMatrix);
  t.PopMatrix = COUNT0(PopMatrix);
  t.LoadIdentity = COUNT0(LoadIdentity);
  t.MultMatrixf = COUNT1(MultMatrixf, const float*);
  t.Ortho = +[](double l, double r, double b, double tp, double n, double f) {
    ++gCalls;
    gReal.Ortho(l, r, b, tp, n, f);
  };
  t.BindTexture = COUNT2(BindTexture, uint32_t, uint32_t);
  t.Enable = COUNT1(Enable, uint32_t);
  t.Disable = COUNT1(Disable, uint32_t);
  t.Color4ub = +[](uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    ++gCalls;
    gReal.Color4ub(r, g, b, a);
  };
  t.Color4fv = COUNT1(Color4fv, const float*);
  t.BlendFunc = COUNT2(BlendFunc, uint32_t, uint32_t);
  t.AlphaFunc = COUNT2(AlphaFunc, uint32_t, float);
  t.Begin = COUNT1(Begin, uint32_t);
  t.Clear = COUNT1(Clear, uint32_t);
  t.PushAttrib = COUNT1(PushAttrib, uint32_t);
  t.PopAttrib = COUNT0(PopAttrib);
  t.DepthFunc = COUNT1(DepthFunc, uint32_t);
  t.ListBase = COUNT1(ListBase, uint32_t);
  t.GetFloatv = COUNT2(GetFloatv, uint32_t, float*);
  t.LoadMatrixf = COUNT1(LoadMatrixf, const float*);
  t.End = COUNT0(End);
  t.Vertex2f = COUNT2(Vertex2f, float, float);
  return t;
}

char gRows[30][160];
long gVisibleChars = 0;

// The menu page: 30 information rows and the list's end.
hud::CMenuBase* gPage[31];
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
  const bool finish = state.range(0) != 0;
  hud::setHostScreen(1920, 1080, 0);
  settings::globalBlock().tvSize = 1.0;  // no cabinet preview: text only
  gVisibleChars = 0;
  for (int i = 0; i < 30; ++i) {
    std::snprintf(gRows[i], sizeof gRows[i], "#-Row %d:#r165##+ #cfff#%.3f#r65##- inch", i, i * 1.25);
    gVisibleChars += visibleChars(gRows[i]);
  }
  showRows();
  gReal = hud::plainHudGl();
  hud::hudGl() = countingTable();
  long frames = 0;
  gCalls = 0;
  long messageChars = 0;
  for (auto _ : state) {
    hud::clearMessages();
    for (int m = 0; m < 10; ++m) {
      hud::hudMessage(540, 300 + 20 * m, 3.0f, true, 100000, "#c2a2#Force Arcade Mode: ON %d#m0#", m);
    }
    if (frames == 0) {
      for (int m = 0; m < 10; ++m) messageChars += visibleChars("#c2a2#Force Arcade Mode: ON 0#m0#");
    }
    hud::hudBeginFrame();
    hud::drawOverlay();
    hud::hudEndFrame();
    if (finish) glFinish();
    ++frames;
  }
  hud::hudGl() = gReal;
  const double chars = static_cast<double>(gVisibleChars + messageChars);
  state.counters["gl_calls_per_frame"] = static_cast<double>(gCalls) / frames;
  state.counters["chars_per_frame"] = chars;
  state.counters["gl_calls_per_char"] = static_cast<double>(gCalls) / frames / chars;
  hud::menuVisible = false;
  hud::currentList = nullptr;
}
BENCHMARK(BM_OverlayFrame)->Arg(0)->Arg(1)->ArgName("glFinish")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
