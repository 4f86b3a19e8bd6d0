#include "settings/settings_upgrade.h"

#include <cmath>
#include <initializer_list>

namespace settings {
namespace {

// Files of versions 10-19 held one profile, in slot 0: it becomes all three, the first one
// active.
void spreadSlotZero(SettingsBlock& block) {
  ProfileRecord first = block.profile(0);
  first.activeMarker = 0;
  block.profile(1) = first;
  block.profile(2) = block.profile(1);
  block.profile(0).activeMarker = kActiveMarker;
}

// A later slot that reaches the same step is empty (a file holding fewer profiles; the slots
// before it are current by then): it takes the slot before it, so slot 0 goes into slot 1 and slot 1 into slot 2, and no profile is left with a
// zero camera and scale. The profiles the file does hold stay as they are.
void takePreviousSlot(SettingsBlock& block, int index) {
  ProfileRecord previous = block.profile(index - 1);
  previous.activeMarker = index;
  block.profile(index) = previous;
}

void upgradeProfile(SettingsBlock& block, int index, GlobalBlock& g, const UpgradeContext& ctx) {
  ProfileRecord& p = block.profile(index);
  if (p.version < 0 || p.version >= kCurrentVersion) {
    p.version = kCurrentVersion;
    return;
  }
  if (p.version == 0) {
    p.lightSize = 1.0;
    p.lightSpecular = p.specularUpgradeFlag == 1 ? 0.75 : 0.0;
    p.lightDiffuse = 1.0;
    for (double* s : {p.swayX, p.swayY, p.swayZ}) {
      s[0] = 0;
      s[1] = 2.0;
      s[2] = 0;
    }
    p.upgradeMarker = 1;
    p.upgradeZero = 0;
    p.lightSystem = 2;
    p.version = 1;
  }
  if (p.version == 1) {
    p.tableRotation = p.tableRotation / 3.1415927410125732;
    p.version = 2;
  }
  if (p.version == 2) {
    // Old files stored the scale relative to the mapping without the host's view offset.
    if (ctx.fileRead && ctx.screenScaleRatio) {
      const double ratio = ctx.screenScaleRatio();
      if (std::isfinite(ratio) && ratio != 0)
        for (double& s : p.tableScale) s *= ratio;
    }
    p.version = 3;
  }
  if (p.version == 3) {
    p.lightSystem = 2;
    p.version = 4;
  }
  if (p.version == 4) {
    p.trackerId = -1;
    p.version = 5;
  }
  if (p.version == 5) {
    p.backboxMode = 0;
    p.version = 6;
  }
  if (p.version == 6) {
    // Translations became relative to the scale. A zero scale has no inverse: keep the value.
    if (p.tableScale[0] != 0) p.tableTranslate[0] /= p.tableScale[0];
    if (p.tableScale[1] != 0) p.tableTranslate[1] /= p.tableScale[1];
    p.version = 7;
  }
  if (p.version == 7) {
    p.lightAmbient = 0.125;
    p.mainLightAtten[0] = 1;
    p.mainLightAtten[1] = 0;
    p.mainLightAtten[2] = 0;
    p.tableLightsAtten[0] = 1;
    p.tableLightsAtten[1] = 0;
    p.tableLightsAtten[2] = 0;
    p.localNrState = 1;
    p.version = 8;
  }
  if (p.version == 8) {
    p.lockLightPosition = ctx.hostArcadeMode ? 0 : 1;
    p.version = 9;
  }
  if (p.version == 9) p.version = 10;
  if (p.version >= 10 && p.version < kCurrentVersion) {
    if (index > 0) {
      // Replaced whole, so its values take no part in the New Renderer state below.
      takePreviousSlot(block, index);
      return;
    }
    if ((g.newRendererState == 2 && p.localNrState != 0) ||
        (g.newRendererState == 1 && p.localNrState == 2)) {
      p.lightSystem = 3;
      if (g.newRendererState >= 2) g.newRendererState = 1;
    }
    p.version = kCurrentVersion;
    spreadSlotZero(block);
  }
}

}  // namespace

void applyNewRendererDefaults(ProfileRecord& p) {
  const double* nr = &p.srcGamma;
  for (int i = 0; i < 9; ++i)
    if (nr[i] != 0) return;
  setNewRendererDefaults(p);
}

void upgradeBlock(SettingsBlock& block, GlobalBlock& global, const UpgradeContext& context) {
  for (int i = 0; i < 3; ++i) upgradeProfile(block, i, global, context);
  for (int i = 0; i < 3; ++i) applyNewRendererDefaults(block.profile(i));
}

}  // namespace settings
