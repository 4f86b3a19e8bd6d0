// The overlay of one frame: its steps with the menu hidden and shown, the head marker, the filter
// tester's dots, the information lines and the help text.
#include <gtest/gtest.h>

#include <string>

#include "camera/camera_three_point.h"
#include "hud_gl_fixture.h"
#include "overlay_fixture.h"
#include "table/table_data.h"

namespace {

using namespace overlay_test;
using hud_gl_test::HudGl;

TEST_F(Overlay, HiddenMenuDrawsMessagesAndPluginOverlaysButKeepsTheDebugText) {
  static int osd = 0;
  osd = 0;
  hud::overlayEntries().pluginOSD = [] { ++osd; };
  camera::threePointPage().pointsTaken = 2;
  platform::hudDebugAppend("#cfff#debug");
  platform::hudMessage(540, 300, 3.0f, false, 1000, "#cf00#msg#m0#");
  frame();
  EXPECT_EQ(osd, 1);
  EXPECT_EQ(camera::threePointPage().pointsTaken, 0);  // the three-point page starts again
  EXPECT_GT(find(255, 0, 0).count, 0);
  EXPECT_EQ(find(255, 255, 255).count, 0);
  EXPECT_STREQ(platform::frameDebugText(), "#cfff#debug");
}

TEST_F(Overlay, ShownMenuRunsItsStepsInOrder) {
  static std::string order;
  order.clear();
  auto& h = hud::overlayEntries();
  showMenuPage(3);
  h.pluginOSD = [] { order += "osd "; };
  h.pluginHudDisplay = [] { order += "plugins "; };
  platform::hudDebugAppend("frame text");
  frame();
  EXPECT_EQ(order, "osd plugins ");
  EXPECT_GT(find(255, 255, 255).count, 0);  // the menu's row
  EXPECT_STREQ(platform::frameDebugText(), "");  // shown and emptied
  // The head marker: a red diamond at the centre of the HUD for an eye over the table's centre.
  PixelBox red = find(255, 0, 0);
  ASSERT_GT(red.count, 0);
  EXPECT_NEAR((red.minX + red.maxX + 1) / 2.0, 540, 1);
  EXPECT_NEAR((red.minY + red.maxY + 1) / 2.0, 405, 1);
}

TEST_F(Overlay, FilterDotsAreDrawnThenTheQueueIsEmptied) {
  tracking::testerSettings().showDots = true;
  tracking::dotQueue().clear();
  // A top view: x across, z down the HUD, 0.81 HUD units per table unit (810 / L0).
  tracking::QueueDot(100, 0, 100, {0, 255, 0, 255});
  showMenuPage(3);
  frame();
  const PixelBox dot = find(0, 255, 0);
  ASSERT_GT(dot.count, 0);
  EXPECT_NEAR((dot.minX + dot.maxX + 1) / 2.0, 540 + 81, 1);
  EXPECT_NEAR((dot.minY + dot.maxY + 1) / 2.0, 405 - 81, 1);
  EXPECT_EQ(tracking::dotQueue().size(), 0);
  // The queue never fills up while the dots are shown.
  for (int i = 0; i < 2 * tracking::DotQueue::kCapacity; ++i) {
    tracking::QueueDot(0, 0, 0, {0, 255, 0, 255});
    if (i % 100 == 0) frame();
  }
  frame();
  EXPECT_EQ(tracking::dotQueue().size(), 0);
  tracking::testerSettings().showDots = false;
}

TEST_F(Overlay, InformationLinesNameThePhysicsSource) {
  const std::string script =
      "Dim x\n'<?xml version=\"1.0\" encoding=\"utf-8\"?>\n'<document>\n'</document>\n";
  table::ExtractScriptPhysics(script.data(), script.size());
  showMenuPage(3);
  frame();
  table::resetTableData();
  auto drawn = [](const char* text) {
    for (const std::string& t : gTexts)
      if (t.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(drawn("Physics xml: from VBS script"));
  gTexts.clear();
  frame();  // no physics document: the credit and version lines only
  EXPECT_FALSE(drawn("Physics xml"));
  EXPECT_TRUE(drawn("ZAX v1.2"));
}

TEST_F(HudGl, ThreeLineHelpStartsAtTop84) {
  EXPECT_EQ(hud::helpTop("one\ntwo\nthree"), 84);
  EXPECT_EQ(hud::helpTop("one\n#-two"), 58);
  EXPECT_EQ(hud::helpTop(nullptr), 40);
  hud::hudBeginFrame();
  hud::drawInfoAndHelp("one\ntwo\nthree");
  hud::hudEndFrame();
  PixelBox help = find(192, 192, 192);
  ASSERT_GT(help.count, 0);
  // 4:3: pitch -19, so the lines sit at 65, 46 and 27.
  EXPECT_NEAR(help.minY, 27, 1.0);
  EXPECT_NEAR(help.maxY + 1, 65 + 12 * 1.665 * 0.75 * 640 / 810, 1.0);
  EXPECT_NEAR(help.minX, 12, 1.0);
}

}  // namespace
