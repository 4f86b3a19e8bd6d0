// The tracking exports plug-ins and outside programs call: each push hands its arguments on to the
// tracker manager in their order, and the Static Cam position is copied out.
#include <gtest/gtest.h>

#include "tracking_manager_fixture.h"

extern "C" int ZAX_push_raw_XYZ_2Eyes_wts(int id, double x1, double y1, double z1, double x2, double y2, double z2,
                                          double sourceTime);

namespace {

using tracking::Vec3;
using namespace zaxtest;

TEST_F(ManagerTest, PushesHandTheirArgumentsOnInOrder) {
  addPlugin(7, "A");
  settings::liveProfile().cameraMode = 5;
  setTranslationW(0, 0, 0);
  const double kNow = -1;  // the source time is the arrival on the tracking clock
  struct Case {
    const char* name;
    int (*push)();
    Vec3 head;
    double sourceMs;
    bool twoEyes;
  } cases[] = {
      {"raw", [] { return ZAX_push_raw_XYZ(7, 1, 2, 3); }, {1, 2, 3}, kNow, false},
      {"raw with time", [] { return ZAX_push_raw_XYZ_wts(7, 4, 5, 6, 77.5); }, {4, 5, 6}, 77.5, false},
      {"two eyes", [] { return ZAX_push_raw_XYZ_2Eyes(7, 1, 2, 3, 5, 8, 11); }, {3, 5, 7}, kNow, true},
      {"two eyes with time", [] { return ZAX_push_raw_XYZ_2Eyes_wts(7, 1, 2, 3, 5, 8, 11, 88.5); }, {3, 5, 7}, 88.5,
       true},
  };
  for (const Case& c : cases) {
    clock.now += 10;
    ASSERT_EQ(c.push(), 0) << c.name;
    const tracking::HeadSample s = newestSample();
    EXPECT_EQ((Vec3{s.x, s.y, s.z}), c.head) << c.name;
    EXPECT_EQ(s.sourceMs, c.sourceMs == kNow ? clock.now : c.sourceMs) << c.name;
    if (c.twoEyes) {
      const tracking::TrackingInput in = tracking::trackingInputSnapshot();
      EXPECT_EQ(in.firstEye, (Vec3{1, 2, 3})) << c.name;
      EXPECT_EQ(in.secondEye, (Vec3{5, 8, 11})) << c.name;
    }
  }
}

TEST_F(ManagerTest, GetStaticCamCopiesTheProfilePosition) {
  setStaticCam(4, 5, 6);
  double out[3] = {};
  EXPECT_EQ(ZAX_GetStaticCam(out), out);
  EXPECT_EQ((Vec3{out[0], out[1], out[2]}), (Vec3{4, 5, 6}));
  EXPECT_EQ(ZAX_GetStaticCam(nullptr), nullptr);
}

}  // namespace
