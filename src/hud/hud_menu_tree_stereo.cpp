// The Stereo 3D page and the lists of its five modes; a change saves the global settings and
// tells the stereo output when the stereo values really changed.
#include <cstring>
#include <string>

#include "hud/hud_menu_settings_save.h"
#include "hud/hud_menu_tree_internal.h"
#include "render/render_stereo.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"

namespace hud {
namespace tree {

namespace {

settings::GlobalBlock& G() { return settings::globalBlock(); }

// "Eyes separation" is kept in centimetres and shown in the chosen unit.
double centimetresToUnit(double cm, const char* unit) {
  return unit && std::strstr(unit, "cm") ? cm : cm / 2.54;
}

void stereoSave(int) {
  if (!globalPartChanged(GlobalPart::Stereo)) return;
  settings::saveGlobalIfChanged();
  render::stereoSettingsChanged();
}

MenuList stereoTail(ListBuilder& b) { return b.back().change(stereoSave); }

}  // namespace

MenuList buildStereoPages() {
  settings::GlobalBlock& g = G();
  ListBuilder none("Stereo 3D: disable");
  MenuList noneList = stereoTail(none);
  MenuList passive[2];
  for (int i = 0; i < 2; ++i) {
    ListBuilder p(i == 0 ? "Stereo 3D: split screen" : "Stereo 3D: interlaced");
    p.sw(switchText("Split"), &g.split, {"vertical >", "< horizontal"})
        .sw(switchText("Direction"), &g.direction, {"+ >", "< -"},
            "Half pixel shif for second Eye");
    passive[i] = stereoTail(p);
  }
  // Anaglyph modes.
  MenuList ana[6];
  for (int m = 0; m < 6; ++m) {
    static const char* const names[] = {"Half-Color", "Optimized",   "Anachrome",
                                        "Triochrome", "ColorCode3D", "Anachrome HC"};
    ListBuilder a(keep(std::string("Stereo 3D: anaglyph ") + names[m]));
    if (m < 2) {
      a.value(valueText("Gamma", "%.2f"), &g.anaglyphGamma, 0.01, 0.1, "Gamma correction");
    } else {
      a.value(valueText("Contrast", "%.2f"), &g.anaglyphContrast, 0.01, 0.1,
              "Better left between 0.5 and 1.0")
          .value(valueText("Deghost", "%.2f"), &g.anaglyphDeghost, 0.01, 0.1,
                 "Amount of deghosting (via channel subtraction)");
    }
    if (m == 5) {
      static const char* const parts[] = {"\\0#2\\#caaa##-Left eye#m350#",
                                          "\\0#2\\#caaa##-Right eye#m350#",
                                          "\\0#2\\#caaa##-combined#m350#"};
      for (int e = 0; e < 3; ++e) {
        double lo = e < 2 ? 0.01 : 0.2, hi = e < 2 ? 10.0 : 3.0;
        double blo = e < 2 ? -0.9 : -0.5, bhi = e < 2 ? 0.9 : 0.5;
        a.info(parts[e]);
        a.add(new CMenu4F("#-Saturation:#r110##+ #-#.%.2f#r70##+ | #-#.%.2f#r70##+ | "
                          "#-#.%.2f#r70##+",
                          g.anaMatSaturation[e], lo, hi));
        a.add(new CMenu4F("#-Contrast:#r110##+ #-#.%.2f#r70##+ | #-#.%.2f#r70##+ | "
                          "#-#.%.2f#r70##+",
                          g.anaMatContrast[e], lo, hi));
        a.add(new CMenu4F("#-Brighness:#r110##+ #-#.%.2f#r70##+ | #-#.%.2f#r70##+ | "
                          "#-#.%.2f#r70##+",
                          g.anaMatBrightness[e], blo, bhi));
      }
      a.add(new CMenuValue(valueText("Gamma", "%.2f"), 'f', &g.anaMatGamma, 0.01, 0.1, kStdHelp));
    }
    ana[m] = stereoTail(a);
  }
  ListBuilder anaglyph("Stereo 3D: anaglyph");
  anaglyph.add(new CMenuSwitchSubmenu(
      switchText("AnaglyphMode"),
      valueArray({"Half-Color >", "< Optimized >", "< Anachrome >", "< Triochrome >",
                  "< ColorCode3D >", "< Anachrome HC"}),
      6, &g.anaglyphMode, listArray({ana[0], ana[1], ana[2], ana[3], ana[4], ana[5]})));
  MenuList anaglyphList = anaglyph.change(stereoSave);
  ListBuilder shutter("Stereo 3D: shutter glasses");
  shutter.sw(switchText("Sequence"), &g.shutterSequence, {"normal >", "< swaped"});
  MenuList shutterList = stereoTail(shutter);

  ListBuilder b("Stereo 3D");
  b.info(titleText("Stereo View - REAL 3D")).back(kBackFirst);
  b.add(new CMenuValueUnit(valueText("Eyes separation", "%.2f %s"), 'd', &g.eyeSeparationCm, 0.05,
                           1.0, centimetresToUnit,
                           "Distance between eyes (default: 6.5 cm / ~2.5 in.)"));
  b.sw(switchText("Swap Eyes"), &g.swapEyes, {"normal >", "< swaped"});
  b.sw(switchText("On start 3D is"), &g.stereoOnStart, {"#c3a3#ON >", "#ca33#< OFF"});
  b.add(new CMenuSwitchSubmenu(
      "\\-7#-7\\#-3D mode:#r165##+ #cfff#%s",
      valueArray({"disable >", "< passive - split screen >", "< passive - interleced >",
                  "< anaglyph >", "< active - shutter glasses"}),
      5, &g.stereoMode, listArray({noneList, passive[0], passive[1], anaglyphList, shutterList}),
      "Select Stereo 3D Mode"));
  return b.change(stereoSave);
}


}  // namespace tree
}  // namespace hud
