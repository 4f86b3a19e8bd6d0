/*
 * Gives the manager tests the C entry points they call, fake plug-in callbacks that record each
 * start and stop in the shared g_calls log or count position updates, and the ManagerTest fixture.
 * SetUp runs the base fixture's SetUp first and then empties the log and the counter, so each test
 * sees only its own calls. The two helpers read the sample history's count or its newest sample.
 */
#pragma once
// The tracker manager's tests: fake tracker plug-ins that log their calls, and the fixture.
#include <string>
#include <vector>

#include "tracking/tracking_sample_history.h"
#include "tracking_fixture.h"

extern "C" {
int ZAX_push_raw_XYZ(int id, double x, double y, double z);
int ZAX_push_raw_XYZ_wts(int id, double x, double y, double z, double sourceTime);
int ZAX_push_raw_XYZ_2Eyes(int id, double x1, double y1, double z1, double x2, double y2, double z2);
int ZAX_push_raw_cam(const double* points1, int count1, const double* points2, int count2);
int ZAX_testing_SetCamXYZ(double x, double y, double z);
int ZAX_push_real_XYZ_wts(int id, double x, double y, double z, double sourceTime);
int ZAX_push_real_XYZ_2Eyes_wts(int id, double x1, double y1, double z1, double x2, double y2, double z2,
                                double sourceTime);
double* ZAX_GetStaticCam(double* out);
}

namespace zaxtest {
// Entry-point call log shared by the fake plug-ins.
inline std::vector<std::string> g_calls;
inline void startA() { g_calls.push_back("startA"); }
inline void stopA() { g_calls.push_back("stopA"); }
inline void startB() { g_calls.push_back("startB"); }
inline void stopB() { g_calls.push_back("stopB"); }
inline void startX() { g_calls.push_back("startX"); }
inline void stopX() { g_calls.push_back("stopX"); }
inline int g_updates = 0;
inline void updatePosition() { ++g_updates; }

class ManagerTest : public TrackingTest {
 protected:
  void SetUp() override {
    TrackingTest::SetUp();
    g_calls.clear();
    g_updates = 0;
  }
  // Each helper copies one value out inside withLock and returns it, so no reference into the ring
  // is kept after the lock is released.
  int historyCount() {
    return tracking::sampleHistory().withLock([](const tracking::SampleRing& r, auto&) { return r.count; });
  }
  tracking::HeadSample newestSample() {
    return tracking::sampleHistory().withLock([](const tracking::SampleRing& r, auto&) { return r.at(0); });
  }
};

inline std::string bytes(const char* p, size_t n) { return std::string(p, n); }

}  // namespace zaxtest
