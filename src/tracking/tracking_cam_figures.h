#pragma once
// What the Wiimote pair publishes about its two IR cameras for the overlay and the menu: whether
// each is connected, its battery, its identity and the sizes of its dots. Index 0 is the camera
// whose identity is stored as the first camera. Written from the Wiimote read threads, read on the
// rendering thread; both sides take a copy.
#include <cstdint>

namespace tracking {

struct CamFigures {
  bool connected[2] = {false, false};
  int32_t batteryPercent[2] = {0, 0};
  uint8_t identity[2][8] = {};
  int32_t dotSize[2][4] = {};  // 0 for an absent dot; sizes come only in extended IR mode
};

void publishCamFigures(const CamFigures& figures);
CamFigures camFigures();

// How well both cameras see the same dots: with k0, k1 the numbers of dots of size above 0 and
// s0, s1 their size sums, (s0 + s1) / (6 k0) when k0 > 0 and k0 = k1, else 0.
double pictureQuality(const CamFigures& figures);

}  // namespace tracking
