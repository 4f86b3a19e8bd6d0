// The on-screen checkerboard and the three-point measurement, for plug-ins. Plug-ins may call
// these from their own threads; nothing may throw out of them.
#include "zax_plugin.h"

#include "camera/camera_three_point.h"
#include "hud/hud_overlay.h"

extern "C" {

int ZAX_showCheckerboard(int mode) { return hud::showCheckerboard(mode); }

double* ZAX_get_checerboard_points() { return &hud::checkerboard().metres[0][0]; }

void ZAX_set_checkerboard_3points(const double points[9]) {
  try {
    camera::setCheckerboardThreePoints(points, hud::checkerboard().hud);
  } catch (...) {
  }
}

}  // extern "C"
