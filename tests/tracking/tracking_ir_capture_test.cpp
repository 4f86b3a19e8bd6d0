// The calibration's frame capture: the board's dots matched to its LEDs, the capture rate and the
// restart against a frame being stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "support/pause_point.h"
#include "tracking/tracking_ir_capture.h"

using namespace tracking;

namespace {

IrInput board(double dx) {
  // Four dots given in no particular order; both cameras alike.
  IrInput ir{{300 + dx, 420, 100 + dx, 300, 310 + dx, 290, 110 + dx, 410}, 4,
             {300 + dx, 420, 100 + dx, 300, 310 + dx, 290, 110 + dx, 410}, 4};
  return ir;
}

// The default board seen face on, turned by an angle in the picture (radians): p1 -> p2 runs down the
// picture at angle 0, p1 -> p3 to the right (the module's pixels are a mirror image).
void turnedBoard(double angle, double out[8]) {
  const double leds[4][2] = {{0, 0}, {178.5, 0}, {0, 122}, {177, 122}};
  for (int k = 0; k < 4; ++k) {
    const double u = leds[k][1] - 61, v = leds[k][0] - 89;
    out[2 * k] = 500 + 1.2 * (u * std::cos(angle) - v * std::sin(angle));
    out[2 * k + 1] = 380 + 1.2 * (u * std::sin(angle) + v * std::cos(angle));
  }
}

TEST(IrCapture, DotsAreMatchedToTheBoardByItsShapeHoweverItIsTurned) {
  // Upside down looks like the board turned the other way: then p4, p3, p2, p1 (the ways round
  // that look alike differ only by the board's 1.5 mm).
  struct Case {
    double degrees;
    bool upsideDown;
  } cases[] = {{0, false}, {60, false}, {-60, false}, {85, false}, {-85, false}, {120, true}, {180, true}};
  for (const Case& k : cases) {
    double dots[8];
    turnedBoard(k.degrees * 3.14159265358979 / 180, dots);
    // In the order of the picture's own dot slots: by x, then y, as the old capture assumed.
    IrInput ir{};
    int order[4] = {0, 1, 2, 3};
    std::sort(order, order + 4, [&](int a, int b) { return dots[2 * a] < dots[2 * b]; });
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 2; ++j) ir.points1[2 * i + j] = ir.points2[2 * i + j] = dots[2 * order[i] + j];
    ir.count1 = ir.count2 = 4;
    CalibrationCapture c;
    ASSERT_TRUE(captureFrame(ir, 1000, c)) << k.degrees;
    for (int led = 0; led < 4; ++led) {
      const int expected = k.upsideDown ? 3 - led : led;
      for (int cam = 0; cam < 2; ++cam) {
        EXPECT_NEAR(c.points[cam][0][led][0], dots[2 * expected], 1e-9) << k.degrees << " p" << led + 1;
        EXPECT_NEAR(c.points[cam][0][led][1], dots[2 * expected + 1], 1e-9) << k.degrees << " p" << led + 1;
      }
    }
  }
}

TEST(IrCapture, AtMostOneFramePer400Ms) {
  CalibrationCapture c;
  ASSERT_TRUE(captureFrame(board(0), 1000, c));
  EXPECT_FALSE(captureFrame(board(100), 1399, c));
  EXPECT_TRUE(captureFrame(board(100), 1400, c));
  EXPECT_EQ(c.count.load(), 2);
}

TEST(IrCapture, IncompleteBoardsAreNotCaptured) {
  CalibrationCapture c;
  IrInput threeInCamera1 = board(0);
  threeInCamera1.points2[6] = threeInCamera1.points2[7] = -1;
  threeInCamera1.count2 = 3;
  EXPECT_FALSE(captureFrame(threeInCamera1, 1000, c));
  EXPECT_TRUE(c.boardVisible.load());
  IrInput three = board(0);
  three.count1 = 3;
  EXPECT_FALSE(captureFrame(three, 1000, c));
  EXPECT_FALSE(c.boardVisible.load());
  EXPECT_EQ(c.count.load(), 0);
}

TEST(IrCapture, TwentyFramesAtReportRateTakeAtLeast7600Ms) {
  CalibrationCapture c;
  uint32_t first = 0, last = 0;
  for (uint32_t t = 1000; t < 20000; t += 10) {  // 100 reports a second, the board moving on
    if (captureFrame(board((t - 1000) * 0.1), t, c)) {
      if (!first) first = t;
      last = t;
    }
  }
  EXPECT_EQ(c.count.load(), kCaptureFrames);
  EXPECT_GE(last - first, 7600u);
  EXPECT_LE(last - first, 7600u + 19 * 10);
}

// Twenty frames of a board that hardly moves fit the lenses poorly: a frame is taken only where
// the board stands apart from every frame held, and the variety shown grows as it reaches more of
// the picture.
TEST(IrCapture, ABoardThatHardlyMovesGivesNoNewFrame) {
  CalibrationCapture c;
  for (uint32_t t = 1000; t < 11000; t += 10) captureFrame(board(t % 7), t, c);
  EXPECT_EQ(c.count.load(), 1);
  const double one = poseVariety(c);
  EXPECT_TRUE(captureFrame(board(40), 11000, c));
  EXPECT_FALSE(captureFrame(board(10), 11400, c)) << "near the first frame";
  EXPECT_TRUE(captureFrame(board(600), 11800, c));
  EXPECT_GT(poseVariety(c), one);
}

testsupport::PausePoint* capturePause = nullptr;
void pauseCapture() { capturePause->arrive(); }

// The calibration page restarts the capture while a Wiimote's read thread stores a frame: the
// restart waits for that frame, so it does not come back counted after the restart (it read the
// count before the restart and would raise it after, a frame of the board's old pose kept).
TEST(IrCapture, ARestartWaitsForTheFrameBeingStored) {
  constexpr std::chrono::milliseconds kGrace{300};
  CalibrationCapture c;
  testsupport::PausePoint pause;
  capturePause = &pause;
  captureStoringSeam = pauseCapture;
  std::thread reader([&] { captureFrame(board(0), 1000, c); });
  ASSERT_TRUE(pause.waitArrived(std::chrono::seconds(10)));
  std::future<void> restart;
  const bool restartedDuringStore =
      testsupport::finishesWhilePaused(pause, [&] { restartCapture(c, nullptr); }, kGrace, restart);
  reader.join();
  restart.get();
  captureStoringSeam = nullptr;
  EXPECT_FALSE(restartedDuringStore);
  EXPECT_EQ(c.count.load(), 0) << "a frame of before the restart is counted";
}

}  // namespace
