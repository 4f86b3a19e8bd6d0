// The menu's notice of the shutter-glasses output: whether it runs, and what a restart changes
// (the pixel format is chosen once, when the host creates its window).
#include "hud/hud_markup.h"
#include "hud/hud_overlay.h"
#include "render/render_stereo.h"
#include "render/render_stereo_format.h"
#include "settings/settings_records.h"

namespace hud {

void drawStereoNotice() {
  const int mode = settings::globalBlock().stereoMode;
  const bool stereoWindow = render::mainWindowStereo();
  if (stereoWindow && mode != 4) {
    hudPrintText(400, 250, 2.5f, true, "#c777#3D mode: #cbbb#active - shutter glasses is #c4a4#ON");
    hudPrintText(520, 210, 2.5f, true, "#cbbb#Will be #ca44#Off#cbbb# after restart");
  } else if (mode == 4 && !stereoWindow) {
    hudPrintText(400, 250, 2.5f, true, "#c777#3D mode: #cbbb#active - shutter glasses is #ca44#OFF");
    if (render::stereoFormatUnchecked)
      hudPrintText(520, 210, 2.5f, true, "#cbbb#Will be #c4a4#ON#cbbb# after restart");
    else
      hudPrintText(700, 170, 5.0f, true, "#cb00#It is not available#m0#");
  }
}

}  // namespace hud
