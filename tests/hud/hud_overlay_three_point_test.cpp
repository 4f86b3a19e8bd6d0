// The three-point page's prompts: the point to take next with its mark, then "Setup complete."
// and back to the list the page was entered from.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "camera/camera_three_point.h"
#include "hud/hud_menu_items.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_overlay.h"
#include "recording_hud_gl.h"
#include "settings/settings_host.h"

namespace {

using namespace hud_text_test;

class ThreePointPage : public ::testing::Test {
 protected:
  platform::RealPointers saved{};
  void SetUp() override {
    settings::HostSettings hs;
    hs.Width = hs.effectiveWidth = 1920;
    hs.Height = hs.effectiveHeight = 1080;
    settings::setHostSettings(hs);
    camera::resetPointCounter();
    saved = platform::real();
    platform::real() = recordingGl();
    // The page was entered from a list the menu goes back to once the setup is complete.
    hud::navStack = &entered;
    entered.savedList = &enteredFrom;
    entered.next = nullptr;
    hud::currentList = nullptr;
  }
  void TearDown() override {
    platform::real() = saved;
    hud::navStack = nullptr;
    hud::currentList = nullptr;
    camera::resetPointCounter();
    settings::setHostSettings(settings::HostSettings{});
  }
  hud::CMenuInfo entered{"three points"};
  hud::CMenuBase* enteredFrom = nullptr;
  bool left() const { return hud::currentList == &enteredFrom; }
  void draw(uint32_t now) {
    gTexts.clear();
    gColours.clear();
    gVertices.clear();
    hud::drawThreePointPrompts(now);
  }
  static std::set<std::string> texts() { return {gTexts.begin(), gTexts.end()}; }
};

TEST_F(ThreePointPage, PromptsAndMarkForEachPoint) {
  struct Case {
    const char* lines[3];
    float x, y;
  };
  const Case cases[3] = {
      {{"Put IR LED on first point.", "and press Enter", "(bottom left corner)"}, 15, 15},
      {{"Put IR LED on second point.", "and press Enter", "(bottom right corner)"}, 1065, 15},
      {{"Put IR LED on third point.", "and press Enter", "(center of screen)"}, 540, 640},
  };
  for (int n = 0; n < 3; ++n) {
    camera::threePointPage().pointsTaken = n;
    draw(0);
    ASSERT_FALSE(gColours.empty());
    EXPECT_EQ(gColours.front(), (std::vector<uint8_t>{255, 255, 60, 255}));
    EXPECT_EQ(texts(), (std::set<std::string>{cases[n].lines[0], cases[n].lines[1], cases[n].lines[2]}));
    // The red diamond of half-size 15 around the mark.
    ASSERT_EQ(gVertices.size(), 4u) << n;
    float cx = 0, cy = 0;
    for (auto& v : gVertices) cx += v.first / 4, cy += v.second / 4;
    EXPECT_FLOAT_EQ(cx, cases[n].x);
    EXPECT_FLOAT_EQ(cy, cases[n].y);
    EXPECT_FLOAT_EQ(gVertices[2].first - gVertices[0].first, 30);
  }
  EXPECT_FALSE(left());
}

TEST_F(ThreePointPage, SetupCompleteThenBackAfterASecond) {
  camera::threePointPage().pointsTaken = 3;
  camera::threePointPage().lastPointMs = 0xFFFFFF00u;  // the multimedia clock wraps in between
  draw(0xFFFFFF00u + 1000);
  EXPECT_EQ(texts(), (std::set<std::string>{"Setup complete."}));
  EXPECT_TRUE(gVertices.empty());
  EXPECT_FALSE(left());
  draw(0xFFFFFF00u + 1001);
  EXPECT_TRUE(left());
}

}  // namespace
