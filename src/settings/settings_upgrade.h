#pragma once
// Settings blocks written by earlier versions are brought to the current version step by step.
#include "settings/settings_records.h"

namespace settings {

struct UpgradeContext {
  // A settings file (default.cfg or a table's) was read since start: the old-scale step applies.
  bool fileRead = false;
  // The host runs in arcade mode: the lock-light step.
  bool hostArcadeMode = false;
  // s1 / s2 of the cabinet screen mapping (with and without the host's view offset); without it
  // old scales stay as stored.
  double (*screenScaleRatio)() = nullptr;
};

// Runs the upgrade steps for the three profiles in index order (through the slot table), then
// gives every profile without New Renderer values their defaults. The step of versions 10-19 may
// change the global New Renderer state.
void upgradeBlock(SettingsBlock& block, GlobalBlock& global, const UpgradeContext& context);

// The New Renderer defaults for a profile whose nine New Renderer values are all zero.
void applyNewRendererDefaults(ProfileRecord& p);

}  // namespace settings
