// The three-point page's prompts: which point to take next, its mark, and "Setup complete."
// until the page is left.
#include "camera/camera_three_point.h"
#include "hud/hud_gl.h"
#include "platform/platform_gl.h"
#include "hud/hud_markup.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_overlay.h"

namespace hud {

// Shows the prompt for point pointsTaken (0 to 2): three text lines and a red diamond at that
// point's mark. Any other count, negative included, shows "Setup complete." instead. The page is
// left through menuBack once threePointSetupComplete returns true for nowMs.
void drawThreePointPrompts(uint32_t nowMs) {
  static const char* const kLines[3][3] = {
      {"Put IR LED on first point.#m0#", "and press Enter#m0#", "(bottom left corner)#m0#"},
      {"Put IR LED on second point.#m0#", "and press Enter#m0#", "(bottom right corner)#m0#"},
      {"Put IR LED on third point.#m0#", "and press Enter#m0#", "(center of screen)#m0#"},
  };
  platform::real().glColor4ub(255, 255, 60, 255);
  const int n = camera::threePointPage().pointsTaken;
  // The range check keeps n inside the three rows of kLines before it is used as an index.
  if (n >= 0 && n < 3) {
    const double (*marks)[2] = camera::threePointMarks();
    hudPrintText(740, 250, 4.0f, true, kLines[n][0]);
    hudPrintText(740, 210, 4.0f, true, kLines[n][1]);
    hudPrintText(740, 170, 2.5f, true, kLines[n][2]);
    drawHeadMarker(marks[n][0], marks[n][1]);
    return;
  }
  hudPrintText(740, 250, 4.0f, true, "Setup complete.#m0#");
  if (camera::threePointSetupComplete(nowMs)) menuBack();
}

}  // namespace hud
