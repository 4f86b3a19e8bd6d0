// Checkerboard: a ZAX plug-in that puts ZAX's calibration checkerboard on the screen.
//
// Its page is a value of the "Plugins" switch in ZAX's configuration menu. The "Board:" row picks
// the board (far or near) or one of the coloured disc patterns; the board then takes the menu's
// place on the screen while the menu is open, and the same row (Left/Right) changes it again or
// turns it off. The rows below show where ZAX drew the board's four inner corners, in metres from
// the bottom-left corner of the screen, as measuring plug-ins read them with
// ZAX_get_checerboard_points.
#include <windows.h>

#include "zax_plugin.h"

namespace {

constexpr unsigned kMenuId = 0x4243;  // not a tracker: a page of the "Plugins" switch

const char* kBoards[] = {"off",
                         "board, far",
                         "board, near",
                         "red discs, near",
                         "green discs, near",
                         "blue discs, near",
                         "red discs, far",
                         "green discs, far",
                         "blue discs, far"};
constexpr int kBoardCount = sizeof kBoards / sizeof kBoards[0];

int gSelection = 0;  // edited by the menu row
int gShown = 0;      // what ZAX was told last
double* gCorners = nullptr;
double gZero = 0;

}  // namespace

extern "C" {

__declspec(dllexport) void ZAX_load(HMODULE) {
  ZAX_menu_create(kMenuId, "Checkerboard", "Shows the calibration checkerboard on the screen.");
  ZAX_menu_add_info(kMenuId, "#caaa##-Screen checkerboard#m350#");
  ZAX_menu_add_switch(kMenuId, "#-Board:#r165##+ #cfff#%s", &gSelection, kBoards, kBoardCount,
                      "Use arrows LEFT/RIGHT.\nThe board takes the menu's place.");
  gCorners = ZAX_get_checerboard_points();
  if (!gCorners) return;
  static const char* const kCornerRows[4] = {
      "#-Corner a:#r165##+ #cfff#%.3f#r95#,#l5# %.3f#r95##l5##-m",
      "#-Corner b:#r165##+ #cfff#%.3f#r95#,#l5# %.3f#r95##l5##-m",
      "#-Corner c:#r165##+ #cfff#%.3f#r95#,#l5# %.3f#r95##l5##-m",
      "#-Corner d:#r165##+ #cfff#%.3f#r95#,#l5# %.3f#r95##l5##-m",
  };
  for (int i = 0; i < 4; ++i)
    ZAX_menu_add_info3D(kMenuId, kCornerRows[i], &gCorners[2 * i], &gCorners[2 * i + 1], &gZero,
                        "Inner corner of the last board shown,\nin metres from the bottom left.");
}

// Every frame: hand a changed choice to ZAX.
__declspec(dllexport) void ZAX_OSD() {
  if (gSelection == gShown) return;
  if (gSelection < 0 || gSelection >= kBoardCount) gSelection = 0;
  gShown = ZAX_showCheckerboard(gSelection);
}

// Leave no board behind when ZAX stops the plug-ins.
__declspec(dllexport) void ZAX_PluginStop() {
  gSelection = 0;
  if (gShown != 0) gShown = ZAX_showCheckerboard(0);
}

}  // extern "C"
