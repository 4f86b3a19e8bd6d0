// The guided calibration page of the Wiimote pair, one frame at a time: waiting for the board, the
// countdowns, the frames counted, a calibration that fails, and the hand-over to the three-point
// page.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "camera/camera_three_point.h"
#include "hud/hud_overlay_calibration.h"
#include "platform/platform_screen_messages.h"
#include "tracking/tracking_calibration_files.h"
#include "tracking/tracking_calibration_records.h"
#include "tracking/tracking_ir_capture.h"

namespace {

class Calibration : public ::testing::Test {
 protected:
  void SetUp() override {
    camera::resetPointCounter();
    tracking::calibrationFileEntries() = {};
    tracking::calibrationBoard() = tracking::defaultCalibrationBoard();
    tracking::restartCapture(cap(), nullptr);
    cap().boardVisible = false;
    platform::clearMessages();
  }
  void TearDown() override {
    camera::resetPointCounter();
    tracking::restartCapture(cap(), nullptr);
    cap().boardVisible = false;
    platform::clearMessages();
  }
  static tracking::CalibrationCapture& cap() { return tracking::calibrationCapture(); }
  static int state() { return camera::threePointPage().pointsTaken; }
  static std::vector<std::string> messages() {
    std::vector<std::string> out;
    platform::QueuedMessage m;
    for (int i = 0; platform::queuedMessage(i, m); ++i) out.push_back(m.text);
    return out;
  }
};

TEST_F(Calibration, CountsDownCountsTheFramesAndStartsAgainWhenTheyCannotBeCalibrated) {
  uint32_t t = 0xFFFFF000u;  // the multimedia clock wraps during the sequence
  EXPECT_STREQ(hud::calibrationSequenceStep(t).first, "Show me Calibration Board#m0#");
  EXPECT_EQ(state(), 0);
  cap().boardVisible = true;
  hud::calibrationSequenceStep(t);
  ASSERT_EQ(state(), 1);

  cap().count = 5;  // frames taken during the countdown are dropped when it ends
  EXPECT_STREQ(hud::calibrationSequenceStep(t + 1500).first, "Frames capture start in 1.5#m0#");
  EXPECT_EQ(state(), 1);
  hud::calibrationSequenceStep(t + 3000);
  ASSERT_EQ(state(), 2);
  EXPECT_EQ(cap().count.load(), 0);

  hud::CalibrationFrame f = hud::calibrationSequenceStep(t + 4000);
  EXPECT_STREQ(f.first, "Frames captured: 0 / 20#m0#");
  ASSERT_NE(f.second, nullptr);
  EXPECT_EQ(std::string(f.second).find("Board poses cover"), 0u) << f.second;
  EXPECT_EQ(state(), 2);
  cap().count = tracking::kCaptureFrames;
  t += 10000;
  hud::calibrationSequenceStep(t);
  ASSERT_EQ(state(), 3);

  EXPECT_STREQ(hud::calibrationSequenceStep(t + 1000).first, "Calculations start in 2.0#m0#");
  f = hud::calibrationSequenceStep(t + 3000);
  EXPECT_STREQ(f.first, "Calculations in progress#m0#");
  EXPECT_STREQ(f.second, "Please wait#m0#");
  ASSERT_EQ(state(), 4);
  // Twenty frames of nothing: no calibration comes out, and the player starts from the board.
  hud::calibrationSequenceStep(t + 3000);
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(messages(), (std::vector<std::string>{"#cf00#Calibration failed#m0#"}));
}

TEST_F(Calibration, CompletedCalibrationGoesOnToTheThreePointsAfterASecond) {
  // The second countdown's start is the time the last step measures from.
  cap().boardVisible = true;
  hud::calibrationSequenceStep(0);
  hud::calibrationSequenceStep(3000);
  cap().count = tracking::kCaptureFrames;
  hud::calibrationSequenceStep(5000);
  ASSERT_EQ(state(), 3);
  camera::threePointPage().pointsTaken = 6;
  hud::CalibrationFrame f = hud::calibrationSequenceStep(6000);
  EXPECT_STREQ(f.first, "Calibration completed#m0#");
  EXPECT_FALSE(f.toThreePoints);
  EXPECT_EQ(state(), 6);
  f = hud::calibrationSequenceStep(6001);
  EXPECT_TRUE(f.toThreePoints);
  EXPECT_EQ(state(), 0);

  camera::threePointPage().pointsTaken = 9;  // not a step of the sequence: back to the start
  hud::calibrationSequenceStep(6002);
  EXPECT_EQ(state(), 0);
}

}  // namespace
