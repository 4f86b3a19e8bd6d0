// The parts of the global block that menu pages save on change: each part notices a change of
// its own fields only, once, and not of the fields beside it.
#include <gtest/gtest.h>

#include <vector>

#include "hud/hud_menu_settings_save.h"
#include "settings/settings_records.h"

namespace {

using hud::GlobalPart;

constexpr GlobalPart kParts[] = {GlobalPart::Snapshot, GlobalPart::Stereo,
                                 GlobalPart::PostProcessing, GlobalPart::Backbox};

// Which parts report a change now (each check also takes the part's copy anew).
std::vector<bool> changedParts() {
  std::vector<bool> out;
  for (GlobalPart p : kParts) out.push_back(hud::globalPartChanged(p));
  return out;
}

TEST(MenuSettingsSave, EachPartSeesOnlyItsOwnFieldsAndOnlyOnce) {
  settings::GlobalBlock& g = settings::globalBlock();
  g = settings::defaultGlobalBlock();
  changedParts();  // the first check of a part always reports a change
  EXPECT_EQ(changedParts(), std::vector<bool>(4, false));

  struct Case {
    const char* field;
    void (*change)(settings::GlobalBlock&);
    std::vector<bool> expected;  // Snapshot, Stereo, PostProcessing, Backbox
  } const cases[] = {
      {"snapshotFlip (first of Snapshot)", [](settings::GlobalBlock& b) { b.snapshotFlip ^= 1; },
       {true, false, false, false}},
      {"eyeSeparationCm (first of Stereo)", [](settings::GlobalBlock& b) { b.eyeSeparationCm += 1; },
       {false, true, false, false}},
      {"anaglyphMode (Stereo)", [](settings::GlobalBlock& b) { b.anaglyphMode ^= 1; },
       {false, true, false, false}},
      {"ppEnabled (first of PostProcessing)", [](settings::GlobalBlock& b) { b.ppEnabled ^= 1; },
       {false, false, true, false}},
      {"ppSaturation (PostProcessing)", [](settings::GlobalBlock& b) { b.ppSaturation += 1; },
       {false, false, true, false}},
      {"numLeds (after PostProcessing)", [](settings::GlobalBlock& b) { b.numLeds ^= 1; },
       {false, false, false, false}},
      {"shutterSequence (just before Backbox)", [](settings::GlobalBlock& b) { b.shutterSequence ^= 1; },
       {false, false, false, false}},
      {"backboxPreset (first of Backbox)", [](settings::GlobalBlock& b) { b.backboxPreset ^= 1; },
       {false, false, false, true}},
      {"backboxUseSetting (last of Backbox)", [](settings::GlobalBlock& b) { b.backboxUseSetting ^= 1; },
       {false, false, false, true}},
      {"flipMenu (after Backbox)", [](settings::GlobalBlock& b) { b.flipMenu ^= 1; },
       {false, false, false, false}},
  };
  for (const Case& c : cases) {
    c.change(g);
    EXPECT_EQ(changedParts(), c.expected) << c.field;
    EXPECT_EQ(changedParts(), std::vector<bool>(4, false)) << c.field << ", checked again";
  }
  g = settings::defaultGlobalBlock();
}

}  // namespace
