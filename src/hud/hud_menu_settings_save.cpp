/*
 * Tracks whether chosen byte ranges of the global settings block changed since they were last
 * checked. The result is used to write the global settings file and refresh camera state only when
 * a page really changed them. Each GlobalPart indexes one range in g_ranges. globalPartChanged
 * compares the range with its copy and then refreshes the copy, so a second call with no change in
 * between returns false.
 */
#include "hud/hud_menu_settings_save.h"

#include <cstddef>
#include <cstring>

#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "camera/camera_three_point.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"

namespace hud {

namespace {

// A byte range [from, to) of the global block and the copy it had at the last check.
struct GlobalRange {
  // Offsets into GlobalBlock; each part spans the fields declared from one member up to the next
  // part's first member.
  size_t from, to;
  unsigned char last[128];
  // False until the first check, which therefore always reports a change.
  bool taken = false;
};
using settings::GlobalBlock;
// Indexed by the GlobalPart value, so the entries must stay in the enum's order.
GlobalRange g_ranges[] = {
    {offsetof(GlobalBlock, snapshotFlip), offsetof(GlobalBlock, eyeSeparationCm), {}},
    {offsetof(GlobalBlock, eyeSeparationCm), offsetof(GlobalBlock, ppEnabled), {}},
    {offsetof(GlobalBlock, ppEnabled), offsetof(GlobalBlock, numLeds), {}},
    {offsetof(GlobalBlock, backboxPreset), offsetof(GlobalBlock, flipMenu), {}},
};
// The largest part, the stereo values, fits the copy.
static_assert(offsetof(GlobalBlock, ppEnabled) - offsetof(GlobalBlock, eyeSeparationCm) <=
              sizeof(GlobalRange::last));

}  // namespace

bool globalPartChanged(GlobalPart part) {
  GlobalRange& r = g_ranges[static_cast<int>(part)];
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&settings::globalBlock());
  const bool diff = !r.taken || std::memcmp(r.last, b + r.from, r.to - r.from) != 0;
  // The copy is refreshed even when nothing differed, so each call compares against the state at
  // the previous call.
  std::memcpy(r.last, b + r.from, r.to - r.from);
  r.taken = true;
  return diff;
}

// The matrices are rebuilt before both solves, and the files are saved last so they hold the
// solved results.
void cabinetUpdate(int) {
  camera::UpdateCabinetMatrices();
  camera::SolveFromCameraDots(false);
  camera::SolveFromRawPoints(false);
  settings::saveChangedFiles();
}

void snapshotBackboxSave(int) {
  // Both parts are checked before the condition so both copies are refreshed on every call, even
  // when the first already changed.
  const bool snap = globalPartChanged(GlobalPart::Snapshot);
  const bool box = globalPartChanged(GlobalPart::Backbox);
  if (snap || box) settings::saveGlobalIfChanged();
  if (box) camera::updateBackboxPlacement();
}

}  // namespace hud
