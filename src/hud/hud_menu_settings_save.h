#pragma once
// Saving what the menu pages change. A page's change notification runs when the player leaves a
// list after changing a row; the global settings file is written only when the part of the global
// block that the page edits differs from the copy taken at the page's previous notification.

namespace hud {

// The parts of the global block that pages save on change.
enum class GlobalPart {
  Snapshot,        // Snapshot utility: flip and rotation
  Stereo,          // Stereo 3D: eyes, mode and the per-mode values
  PostProcessing,  // Post & Pre processing, Postprocessing
  Backbox,         // BackBox: preset and "Use setting"
};
// True when the part differs from its copy, and always at the first call; the copy is taken anew.
bool globalPartChanged(GlobalPart part);

// The notifications of more than one page.
// Reality, the smoothing pages and "about": the cabinet's matrices anew, the three-point setup
// solved again, and the changed files saved.
void cabinetUpdate(int selectedIndex);
// Snapshot utility and BackBox: the global settings saved when either part changed; the backbox
// placed anew when its part did.
void snapshotBackboxSave(int selectedIndex);

}  // namespace hud
