// Player Tracking with its smoothing pages, and the Cam Filtering Tester it leads to. A change of
// a smoothing page updates the cabinet and saves the changed files.
#include "hud/hud_menu_settings_save.h"
#include "hud/hud_menu_tree_internal.h"
#include "settings/settings_records.h"
#include "tracking/tracking_filter_tester.h"

namespace hud {
namespace tree {

namespace {

// Shorthand for the global block; every smoothing row below edits a field of it in place.
settings::GlobalBlock& G() { return settings::globalBlock(); }

// The tester's "Show dots" and "Fake CAM" switches into the tester's settings.
bool mirrorTesterSwitches() {
  // Visibility check of both tester switches; it always returns true. It turns the menu's int
  // switch values into the tester's bools on every check, so a switch change reaches the tester
  // without a change handler.
  tracking::TesterSettings& t = tracking::testerSettings();
  t.showDots = menuTreeState().showDots != 0;
  t.fakeCamera = menuTreeState().fakeCam != 0;
  return true;
}

// "Set Framerate": the editable rate when manual; when auto, the measured rate, refreshed here.
bool frameRateManual() { return G().setFramerateManual == 1; }
// Besides choosing the row, it copies the measured rate into the menu-state field the read-only
// Framerate row displays, so that row is refreshed on each check. It tests `!= 1` while
// frameRateManual tests `== 1`, so exactly one of the two Framerate rows shows for any setting.
bool measuredFrameRateShown() {
  menuTreeState().measuredFrameRateShown = G().predict3CurrentFrameRate;
  return G().setFramerateManual != 1;
}

// Help texts of the smoothing rows.
constexpr const char* kHelpSpeed =
    "Level of speed required to move. Bigger value will decrease jittering but increase "
    "latency.\n[0.1 - 50.00] Default: 5.0";
constexpr const char* kHelpExponent = "[0.1 - 5.0] Default: 1.5";
constexpr const char* kHelpAddLatency =
    "Additiona filtering based on first Latency filter.\n[0 - 500]ms Default: 0";
constexpr const char* kHelpMinDist =
    "Minimal required player move required to move camera.\n[0 - 50.0] Default: 0";
constexpr const char* kHelpAccel = "Level of move acceleration used in calcs.\n[0.00 - 1.00] Default: 0.5";
constexpr const char* kHelpPredict = "Number of predicted player positions.\n[0.0 - 30.00] Default: 1.0";
constexpr const char* kHelpSteps =
    "Number of previous player positions used in calculations.\n[3-10] Default: 4";
constexpr const char* kHelpRange = "[1.0 - 10.0] Default: 1.0 - no filtering";
constexpr const char* kHelpAvgSteps =
    "[1-3] Default: 3\nPlayer move speed is calculated as average from X frames.";
constexpr const char* kHelpInFuture3 = "[-50.0 - 300.0 ms] Default: 0.0 ms";
constexpr const char* kHelpAdvance =
    "[0.5 - 3.0] Default: 1.0. Calc player position X frames in advance.";


// Closes a smoothing page with a back row and makes cabinetUpdate its change handler. Each mode
// page and the empty Auto list end this way, so any edit there updates the cabinet.
MenuList filterTail(ListBuilder& b) { return b.back().change(cabinetUpdate); }

}  // namespace

// The two switch ints are seeded from the tester's bools before the rows are built, so the
// switches open showing the tester's current state. mirrorTesterSwitches then carries changes the
// other way. The four value rows edit the tester settings directly.
MenuList buildFilterTester() {
  MenuTreeState& s = menuTreeState();
  tracking::TesterSettings& t = tracking::testerSettings();
  s.showDots = t.showDots ? 1 : 0;
  s.fakeCam = t.fakeCamera ? 1 : 0;
  ListBuilder b("Cam Filtering Tester");
  b.info(titleText("Cam Filtering Tester"));
  b.sw(switchText("Show dots"), &s.showDots, {"NO", "YES"}, "Display more dots on ZAX menu.",
       mirrorTesterSwitches);
  b.sw(switchText("Fake CAM"), &s.fakeCam, {"NO", "YES"},
       "In Happy Cab mode imitate real camera: add jittering.", mirrorTesterSwitches);
  b.value(valueText("rnd range", "%.1f"), &t.rndRange, 1, 10)
      .value(valueText("Cam FPS", "%.1f"), &t.camFps, 1, 10)
      .value(valueText("Cam FPS instability", "%.1f"), &t.camFpsInstability, 1, 10)
      .value("#-Cam Delay:#r165##+ #cfff#%.1f [ms]", &t.camDelayMs, 1, 10);
  b.back();
  return b.end();
}

// The six mode lists are built in the order of g.filterType's values 0..5. The Mode switch pairs
// valueArray entry i with listArray entry i, and the 6 passed to it matches both lengths. For
// example, filterType 3 shows "< Predict >" and opens modes[3].
MenuList buildPlayerTracking(MenuList tester) {
  settings::GlobalBlock& g = G();
  MenuTreeState& s = menuTreeState();
  MenuList modes[6];
  {
    // "None" has no settings: its list is only the back row and the cabinetUpdate handler.
    ListBuilder b("Smoothing: None");
    modes[0] = filterTail(b);
  }
  {
    ListBuilder b("Smoothing: Latency");
    b.value("\\-7\\#-Min dist:#r165##+ #cfff#%.1f", &g.latencyMinDist, 0.5, 5,
            "Player postion anti-jittering")
        .value(valueText("Latency", "%.0f#- ms"), &g.latencyMs, 1, 10,
               "Player postion anti-jittering");
    modes[1] = filterTail(b);
  }
  {
    ListBuilder b("Smoothing: Accel mk3");
    b.section("Primary jittering filter.")
        .value(valueText("Speed modifier", "%.2f"), &g.accelSpeedModifier, 0.01, 0.2, kHelpSpeed)
        .value(valueText("Exponent", "%.3f"), &g.accelExponent, 0.001, 0.02, kHelpExponent)
        .section("Additional jittering filter.")
        .value(valueText("Latency", "%.0f#- ms"), &g.accelLatency, 1, 10, kHelpAddLatency)
        .value(valueText("Min dist", "%.1f"), &g.accelMinDist, 0.5, 5, kHelpMinDist);
    modes[2] = filterTail(b);
  }
  {
    ListBuilder b("Smoothing: Predict");
    b.section("Primary jittering filter.")
        .value(valueText("Speed modifier", "%.2f"), &g.predictSpeedModifier, 0.01, 0.2,
               kHelpSpeed)
        .value(valueText("Exponent", "%.3f"), &g.predictExponent, 0.001, 0.02, kHelpExponent)
        .section("Predic of next position.")
        .value(valueText("Acceleration", "%.2f"), &g.predictAcceleration, 0.01, 0.1, kHelpAccel)
        .value(valueText("Predict", "%.2f"), &g.predictPredict, 0.01, 0.1, kHelpPredict)
        .value(valueText("Steps", "%.0f"), &g.predictSteps, 1, 1, kHelpSteps)
        .section("Additional jittering filter.")
        .value(valueText("Latency", "%.0f#- ms"), &g.predictLatency, 1, 10, kHelpAddLatency)
        .value(valueText("Min dist", "%.1f"), &g.predictMinDist, 0.5, 5, kHelpMinDist);
    modes[3] = filterTail(b);
  }
  {
    ListBuilder b("Smoothing: Predict v2");
    b.section("Predict player position")
        .value(valueText("in future", "%.1f ms"), &g.predict2InFuture, 0.5, 5, "Default: 10.0 ms")
        .section("Jittering filter.")
        .value(valueText("Speed modifier", "%.2f"), &g.predict2SpeedModifier, 0.01, 0.2,
               kHelpSpeed)
        .value(valueText("Exponent", "%.3f"), &g.predict2Exponent, 0.001, 0.02, kHelpExponent)
        .section("Additional jittering filter.")
        .value(valueText("Latency", "%.0f#- ms"), &g.predict2Latency, 1, 10, kHelpAddLatency);
    modes[4] = filterTail(b);
  }
  {
    ListBuilder b("Smoothing: Predict v3");
    // Set Framerate index 1 is "manual". It shows the editable g.framerate; index 0 ("auto") shows
    // the read-only row instead.
    b.section("Predict player position")
        .sw(switchText("Set Framerate"), &g.setFramerateManual, {"auto", "manual"})
        .value(valueText("Framerate", "%.2f"), &g.framerate, 0.05, 1.0, "[10.0-150.0]",
               frameRateManual)
        .add(new CMenuValue(valueText("Framerate", "%.2f"), 'd', &s.measuredFrameRateShown, 0, 0,
                            "readonly"),
             measuredFrameRateShown)
        .section("Jittering filter")
        .value(valueText("Range", "%.2f"), &g.predict3Range, 0.01, 0.5, kHelpRange)
        .value(valueText("Exponent", "%.2f"), &g.predict3Exponent, 0.01, 0.2, kHelpExponent)
        .section("Lag filter.")
        .sw(switchText("avg speed steps"), &g.avgSpeedSteps, {"1 >", "< 2 >", "< 3"},
            kHelpAvgSteps)
        .value(valueText("in future", "%.1f ms"), &g.predict3InFuture, 0.5, 5, kHelpInFuture3)
        .section("Smooth cam move.")
        .value(valueText("Frames in advance", "%.1f#-"), &g.framesInAdvance, 0.1, 1.0,
               kHelpAdvance);
    modes[5] = filterTail(b);
  }
  // The manual list has no back row and no change handler of its own. It links to the filter
  // tester passed in and holds the Mode switch that opens the chosen smoothing page.
  ListBuilder manual("Filtering: Manual");
  manual.section("ZAX Tools")
      .sub(subText("Cam Filtering Test"), tester)
      .section("Cam move smoothing")
      .add(new CMenuSwitchSubmenu(
          switchText("Mode"),
          valueArray({"None >", "< Latency >", "< Accel mk3 >", "< Predict >", "< Predict v2 >",
                      "< Predict v3"}),
          6, &g.filterType,
          listArray({modes[0], modes[1], modes[2], modes[3], modes[4], modes[5]}),
          "Select smoothing algorithm"));
  MenuList manualList = manual.end();
  // The Auto list holds only a back row, with cabinetUpdate as its change handler.
  ListBuilder autoB("Filtering: Auto");
  MenuList autoList = filterTail(autoB);

  ListBuilder b("Player Tracking");
  b.info(titleText("Player Tracking Options")).back(kBackFirst);
  b.section("Tracked IR-LEDs");
  b.sw(switchText("Num of leds"), &g.numLeds, {"single led >", "< two leds"});
  b.sw(switchText("Eye"), &g.eye, {"left >", "< center >", "< right"},
       "In normal mode (not Stereo 3D)");
  // Index 0 "Auto" opens autoList and index 1 "Manual" opens manualList, matching the two entries
  // of each array and the count 2.
  b.add(new CMenuSwitchSubmenu(switchText("Filtering"), valueArray({"Auto >", "< Manual"}), 2,
                               &g.filteringManual, listArray({autoList, manualList}),
                               "Select smoothing config type."));
  return b.end();
}

}  // namespace tree
}  // namespace hud
