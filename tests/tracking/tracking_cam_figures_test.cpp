// What the Wiimote pair publishes about its cameras, and the picture quality the overlay shows
// from the sizes of their dots.
#include <gtest/gtest.h>

#include "tracking/tracking_cam_figures.h"

namespace {

using tracking::CamFigures;

CamFigures withDots(std::initializer_list<int> first, std::initializer_list<int> second) {
  CamFigures f;
  int i = 0;
  for (int s : first) f.dotSize[0][i++] = s;
  i = 0;
  for (int s : second) f.dotSize[1][i++] = s;
  return f;
}

TEST(CamFigures, PictureQualityNeedsTheSameDotsInBothCameras) {
  struct Case {
    const char* name;
    CamFigures figures;
    double expected;
  } cases[] = {
      {"no dots", withDots({}, {}), 0},
      {"one dot each", withDots({3}, {3}), 1},
      {"four dots each", withDots({2, 3, 4, 5}, {3, 3, 3, 3}), 26.0 / 24},
      {"a dot more in the first", withDots({3, 3}, {3}), 0},
      {"a dot more in the second", withDots({3}, {3, 3}), 0},
      {"absent and negative sizes are no dots", withDots({0, 6, -2, 0}, {6}), 2},
      {"dots in different slots", withDots({0, 0, 0, 9}, {9}), 3},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(tracking::pictureQuality(c.figures), c.expected) << c.name;
}

TEST(CamFigures, ReadersGetACopyOfTheLastPublished) {
  CamFigures f;
  f.connected[1] = true;
  f.batteryPercent[1] = 80;
  f.identity[0][7] = 0x42;
  tracking::publishCamFigures(f);
  f.batteryPercent[1] = 10;  // the publisher's own copy
  const CamFigures seen = tracking::camFigures();
  EXPECT_TRUE(seen.connected[1]);
  EXPECT_FALSE(seen.connected[0]);
  EXPECT_EQ(seen.batteryPercent[1], 80);
  EXPECT_EQ(seen.identity[0][7], 0x42);
  tracking::publishCamFigures({});
  EXPECT_FALSE(tracking::camFigures().connected[1]);
}

}  // namespace
