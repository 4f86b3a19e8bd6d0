// The menu's notice of the shutter-glasses output: whether the main window runs it, and what a
// restart would change.
#include <gtest/gtest.h>

#include <string>

#include "hud/hud_overlay.h"
#include "platform/platform_contexts.h"
#include "recording_hud_gl.h"
#include "render/render_stereo_format.h"
#include "settings/settings_records.h"

namespace {

using namespace hud_text_test;

// The glyph runs drawn, joined, each shadow's copy left out.
std::string drawnText() {
  std::string out;
  // Compares each run with the one before it, so a run drawn twice in a row counts once. Each kept
  // run ends in "|", so an empty string means nothing was drawn.
  for (size_t i = 0; i < gTexts.size(); ++i)
    if (i == 0 || gTexts[i] != gTexts[i - 1]) out += gTexts[i] + "|";
  return out;
}

TEST(StereoNotice, SaysWhatRunsAndWhatARestartChanges) {
  // An empty text means no notice at all. In these cases the notice appears only when the window's
  // format and the chosen mode disagree.
  struct Case {
    const char* name;
    bool stereoWindow;
    int mode;
    bool unchecked;
    std::string text;
  } cases[] = {
      {"shutter window, other mode", true, 3, false,
       "3D mode: |active - shutter glasses is |ON|Will be |Off| after restart|"},
      {"shutter window, shutter mode", true, 4, false, ""},
      {"plain window, other mode", false, 3, false, ""},
      {"plain window, shutter mode chosen since the start", false, 4, true,
       "3D mode: |active - shutter glasses is |OFF|Will be |ON| after restart|"},
      {"plain window, no shutter format found", false, 4, false,
       "3D mode: |active - shutter glasses is |OFF|It is not available|"},
  };
  // The recording pointers stand in for the whole loop and are put back after it.
  const platform::RealPointers saved = platform::real();
  platform::real() = recordingGl();
  // Static, so its address stays the same key for the context table and the pixel-format record in
  // every case.
  static int mainDc;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from empty tables, so no earlier case's format or window leaks into it.
    platform::resetContexts();
    platform::contextTable().dc[0] = &mainDc;
    platform::contextTable().active = 1;
    render::forgetPixelFormats();
    render::recordPixelFormat(&mainDc, c.stereoWindow);
    settings::globalBlock().stereoMode = c.mode;
    render::stereoFormatUnchecked = c.unchecked ? 1 : 0;
    gTexts.clear();
    hud::drawStereoNotice();
    EXPECT_EQ(drawnText(), c.text);
  }
  platform::real() = saved;
  platform::resetContexts();
  render::forgetPixelFormats();
  render::stereoFormatUnchecked = 0;
  settings::globalBlock() = settings::defaultGlobalBlock();
}

}  // namespace
