// The Wiimote reports: IR decoding, input reports, the IR set-up with its presets, the write queue
// and its retry rules; and the module's reports against the simulated Wiimote.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "tracking/tracking_wiimote_pair.h"
#include "tracking/tracking_wiimote_reports.h"
#include "ir_scene.h"
#include "wiimote_report_bytes.h"
#include "wiisim_device.h"
#include "wiisim_scene.h"

namespace fs = std::filesystem;
using namespace tracking;

namespace {

// When extended is set, the bytes are the twelve-byte layout of three bytes per dot. Otherwise
// they are ten bytes in two five-byte groups of two dots each.
struct DotCase {
  const char* name;
  bool extended;
  std::vector<uint8_t> bytes;
  // Expected dots: visible, raw x, raw y, size.
  std::vector<std::vector<int>> dots;
};

class IrDecoding : public ::testing::TestWithParam<DotCase> {};

TEST_P(IrDecoding, GivesTheDotsOfTheTable) {
  const DotCase& c = GetParam();
  wiimote_dot dots[4];
  std::memset(dots, 0x55, sizeof dots);  // decoding must set every record
  if (c.extended) decodeIrExtended(c.bytes.data(), dots);
  else decodeIrBasic(c.bytes.data(), dots);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dots[i].visible, c.dots[i][0] != 0);
    if (!dots[i].visible) continue;
    EXPECT_EQ(dots[i].rawX, c.dots[i][1]);
    EXPECT_EQ(dots[i].rawY, c.dots[i][2]);
    EXPECT_EQ(dots[i].size, c.dots[i][3]);
    // The floats come from the raw values: raw x 784 gives 1 - 784/1016, and raw y 288 gives
    // 288/760.
    EXPECT_FLOAT_EQ(dots[i].x, 1.0f - c.dots[i][1] / 1016.0f);
    EXPECT_FLOAT_EQ(dots[i].y, c.dots[i][2] / 760.0f);
  }
}

// In extended mode only three 0xFF bytes mark a dot absent, so FF FF 00 is visible at 255, 255. In
// 0x75, the high x bits are 3, the high y bits 1 and the size 5, giving 784, 288. In basic mode a
// dot is absent when its low x and low y bytes are both 0xFF. The middle byte of a group carries
// both dots' high bits, and no size is given, so 0x03 yields the second dot at 768, 0.
INSTANTIATE_TEST_SUITE_P(
    Table, IrDecoding,
    ::testing::Values(
        DotCase{"ExtendedAllOnesIsAbsentButFFFF00IsVisible",
                true,
                {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x10, 0x20, 0x75, 0xFF, 0x02, 0xFF},
                {{0}, {1, 255, 255, 0}, {1, 784, 288, 5}, {1, 1023, 770, 15}}},
        DotCase{"BasicTwoDotsPerGroup",
                false,
                {0x10, 0x20, 0x5A, 0x30, 0x40, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                {{1, 272, 288, 0}, {1, 560, 576, 0}, {0}, {0}}},
        DotCase{"BasicFirstAbsentSecondVisible",
                false,
                {0xFF, 0xFF, 0x03, 0x00, 0x00, 0x01, 0x02, 0xF0, 0xFF, 0xFF},
                {{0}, {1, 768, 0, 0}, {1, 769, 770, 0}, {0}}}),
    [](const auto& info) { return std::string(info.param.name); });

using zaxtest::report;

// Flag byte 0x32 gives LEDs 3 from its high nibble and sets the extension bit, with the drained
// bit clear. Battery 0xC9 (201) reads as 100 percent, and the simulator's 0xB4 (180) reads as 90,
// half the raw value. The button bytes 0x9F, 0xFF come back as 0x9F1F.
TEST(WiimoteReports, StatusMarksTheDeviceAnsweringAndCarriesBatteryLedsAndExtension) {
  wiimote_state s{};
  const auto r = report({0x20, 0x9F, 0xFF, 0x32, 0, 0, 0xC9});
  DecodeResult d = decodeInputReport(s, r.data(), r.size());
  EXPECT_TRUE(d.statusSeen);
  EXPECT_EQ(d.changed, kChangedBattery);
  EXPECT_EQ(s.buttons, 0x9F1F);
  EXPECT_EQ(s.leds, 3);
  EXPECT_TRUE(s.extensionConnected);
  EXPECT_FALSE(s.batteryDrained);
  EXPECT_EQ(s.batteryRaw, 0xC9);
  EXPECT_EQ(s.batteryPercent, 100);
  d = decodeInputReport(s, r.data(), r.size());
  EXPECT_EQ(d.changed, 0u) << "the same battery is no change";
}

// 0x60 gives size nibble 6 and error 0 at offset 0x0016. The calibration takes data bytes 0 to 2
// and 4 to 6 and skips the 99 between them.
TEST(WiimoteReports, MemoryReplyAt0016GivesTheCalibrationBytesAndAnErrorEndsTheReply) {
  wiimote_state s{};
  auto r = report({0x21, 0, 0, 0x60, 0x00, 0x16, 11, 12, 13, 99, 14, 15, 16});
  decodeInputReport(s, r.data(), r.size());
  const uint8_t expected[6] = {11, 12, 13, 14, 15, 16};
  EXPECT_EQ(std::memcmp(s.calibration, expected, 6), 0);
  r[3] = 0x68;  // error 8
  r[6] = 77;
  // A nonzero error nibble ends the reply and leaves the stored calibration untouched.
  EXPECT_TRUE(decodeInputReport(s, r.data(), r.size()).replyEnded);
  EXPECT_EQ(s.calibration[0], 11);
  r = report({0x21, 0, 0, 0x60, 0x00, 0x20, 1, 2, 3, 4, 5, 6, 7});  // another address
  decodeInputReport(s, r.data(), r.size());
  EXPECT_EQ(std::memcmp(s.calibration, expected, 6), 0);
}

// A report that shows the same dots again is no change, but the dots are seen: a still LED stays
// fresh. One without dots is neither.
TEST(WiimoteReports, IrChangeIsFlaggedOnlyWhenADotChangesAndOtherReportsKeepTheDots) {
  wiimote_state s{};
  // Dot bytes 0x10, 0x20, 0x03 give one visible dot at 16, 32 with size 3; the other three are
  // absent.
  auto r = report({0x33, 0, 0, 0, 0, 0, 0x10, 0x20, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(decodeInputReport(s, r.data(), r.size()).changed, kChangedIr | kChangedIrSeen);
  EXPECT_EQ(decodeInputReport(s, r.data(), r.size()).changed, kChangedIrSeen);
  auto none = report({0x33, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  wiimote_state empty{};
  EXPECT_EQ(decodeInputReport(empty, none.data(), none.size()).changed, 0u);
  // These report types are decoded without touching the IR state: no change flag is raised, and
  // the dot seen earlier stays visible.
  for (int id : {0x30, 0x31, 0x32, 0x35, 0x22, 0x3D}) {
    auto other = report({id, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(decodeInputReport(s, other.data(), other.size()).changed, 0u) << id;
    EXPECT_TRUE(s.dots[0].visible) << id;
  }
  // A short report reads as zeros, a null one changes nothing.
  EXPECT_EQ(decodeInputReport(s, r.data(), 7).changed, kChangedIr | kChangedIrSeen);
  EXPECT_EQ(decodeInputReport(s, nullptr, 22).changed, 0u);
}

std::vector<uint8_t> bytesOf(const OutputReport& r, size_t n) { return std::vector<uint8_t>(r.bytes, r.bytes + n); }

// Preset 9 clamps to 7 and the mode is 3. The sequence enables the camera with 0x13 and 0x1A and
// writes 0x08 at 0xB00030, then waits 25 ms. It then writes the preset's nine-byte block at
// 0xB00000 and two-byte block at 0xB0001A, and finally sets 0xB00033 to the mode. After 0x16 0x04
// come the address, the length and the data.
TEST(WiimoteIr, SetupWritesTheRegistersOfTheClampedPreset) {
  IrSetupStep steps[kIrSetupSteps];
  irSetupSequence(9, 3, steps);  // 9 from a settings file is preset 7 ("< Max")
  EXPECT_EQ(bytesOf(steps[0].report, 2), (std::vector<uint8_t>{0x13, 0x04}));
  EXPECT_EQ(bytesOf(steps[1].report, 2), (std::vector<uint8_t>{0x1A, 0x04}));
  EXPECT_EQ(bytesOf(steps[2].report, 7), (std::vector<uint8_t>{0x16, 0x04, 0xB0, 0x00, 0x30, 0x01, 0x08}));
  EXPECT_EQ(steps[2].waitAfterMs, 25);
  EXPECT_EQ(bytesOf(steps[3].report, 15), (std::vector<uint8_t>{0x16, 0x04, 0xB0, 0x00, 0x00, 0x09, 0, 0, 0, 0,
                                                                0, 0, 0xFF, 0x00, 0x0C}));
  EXPECT_EQ(bytesOf(steps[4].report, 8), (std::vector<uint8_t>{0x16, 0x04, 0xB0, 0x00, 0x1A, 0x02, 0x00, 0x00}));
  EXPECT_EQ(bytesOf(steps[5].report, 7), (std::vector<uint8_t>{0x16, 0x04, 0xB0, 0x00, 0x33, 0x01, 0x03}));
  EXPECT_STREQ(irPreset(9).label, "< Max");
  // Clamping works at both ends: -2 gives preset 0.
  EXPECT_STREQ(irPreset(-2).label, "Wii 1 >");
  EXPECT_EQ(irPreset(1).block2[0], 0xB3);
}

// The ring holds 128 reports. A push to a full ring refuses the newcomer, not the oldest. After a
// pop, the next push wraps into the freed slot while the order is kept.
TEST(WiimoteQueue, AFullQueueRefusesTheNewReportAndKeepsTheOrder) {
  WiimoteWriteQueue q;
  OutputReport r{};
  for (int i = 0; i < WiimoteWriteQueue::kCapacity; ++i) {
    r.bytes[0] = static_cast<uint8_t>(i);
    ASSERT_TRUE(q.push(r));
  }
  r.bytes[0] = 0xEE;
  EXPECT_FALSE(q.push(r));
  EXPECT_EQ(q.size(), 128);
  q.pop();
  EXPECT_EQ(q.front().bytes[0], 1);
  EXPECT_TRUE(q.push(r));  // wraps into the freed place
  for (int i = 1; i < 128; ++i) {
    ASSERT_EQ(q.front().bytes[0], i);
    q.pop();
  }
  EXPECT_EQ(q.front().bytes[0], 0xEE);
  q.pop();
  EXPECT_TRUE(q.empty());
}

// A sent report is dropped, and so is one the device does not support. Not-ready and busy are
// retried, and any other error code, 31 here, is retried with the lost mark.
TEST(WiimoteQueue, RetryRules) {
  EXPECT_EQ(writeOutcome(true, 0), WriteOutcome::Drop);
  EXPECT_EQ(writeOutcome(false, kErrorNotSupported), WriteOutcome::Drop);
  EXPECT_EQ(writeOutcome(false, kErrorNotReady), WriteOutcome::Retry);
  EXPECT_EQ(writeOutcome(false, kErrorBusy), WriteOutcome::Retry);
  EXPECT_EQ(writeOutcome(false, 31), WriteOutcome::RetryAndMarkLost);
}


// The module's own reports against the simulated Wiimote: the IR set-up turns its camera on, its
// status and memory replies decode, and its data reports give back the dots it was shown.
TEST(WiimoteAgainstSimulator, SetupAndReportsRoundTrip) {
  // feed sends one output report to the simulator and decodes every reply into s, so the state
  // builds up across the steps.
  const uint8_t calibration[10] = {0x80, 0x81, 0x82, 0x40, 0x9A, 0x9B, 0x9C, 0x40, 0, 0};
  wiisim::Device dev(calibration, 0xB4);
  std::vector<wiisim::Report> replies;
  wiimote_state s{};
  auto feed = [&](const OutputReport& r) {
    replies.clear();
    dev.receive(r.bytes, sizeof r.bytes, replies);
    for (const auto& reply : replies) decodeInputReport(s, reply.bytes, sizeof reply.bytes);
  };
  feed(reportStatusRequest());
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(s.batteryPercent, 0xB4 / 2);
  // A seven-byte read at 0x0016 covers calibration bytes 0 to 6, and the 0x40 at offset 3 is left
  // out of the identity.
  feed(reportReadMemory(0x00, 0x0016, 7));
  const uint8_t identity[6] = {0x80, 0x81, 0x82, 0x9A, 0x9B, 0x9C};
  EXPECT_EQ(std::memcmp(s.calibration, identity, 6), 0);
  feed(reportDataMode(0x30));
  EXPECT_FALSE(dev.continuous()) << "buttons only: on change";
  feed(reportDataMode(0x33));
  EXPECT_TRUE(dev.continuous()) << "IR is asked for continuously";
  IrSetupStep steps[kIrSetupSteps];
  irSetupSequence(7, 3, steps);
  for (const IrSetupStep& step : steps) feed(step.report);
  ASSERT_TRUE(dev.irCameraOn());
  EXPECT_EQ(dev.irMode(), 3);
  // Register 8 is the last byte of the nine-byte block at 0xB00000, 0x0C for preset 7.
  EXPECT_EQ(dev.irRegisters()[8], 0x0C);

  wiisim::Dot dots[4];
  dots[0] = {true, 1020, 766, 15};  // (x 0x?FF, y 0x?FF) would read as absent in basic mode
  dots[2] = {true, 0, 0, 3};
  dots[3] = {true, 512, 300, 1};
  wiisim::Report data;
  // Report 0x33 carries extended dots with sizes and 0x37 basic dots without. The mode register is
  // set to 3 or 1 to match, and sizes are expected only with 0x33.
  for (uint8_t type : {uint8_t(0x33), uint8_t(0x37)}) {
    feed(reportDataMode(type));
    const uint8_t mode = type == 0x33 ? 3 : 1;
    feed(reportWriteRegister(0xB00033, &mode, 1));
    ASSERT_TRUE(dev.dataReport(dots, data));
    decodeInputReport(s, data.bytes, sizeof data.bytes);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i + 10 * type);
      EXPECT_EQ(s.dots[i].visible, dots[i].visible);
      if (!dots[i].visible) continue;
      EXPECT_EQ(s.dots[i].rawX, dots[i].rawX);
      EXPECT_EQ(s.dots[i].rawY, dots[i].rawY);
      EXPECT_EQ(s.dots[i].size, type == 0x33 ? dots[i].size : 0);
    }
  }
  // With the camera switched off, the dots are gone.
  feed(reportIrEnable(false));
  ASSERT_TRUE(dev.dataReport(dots, data));
  decodeInputReport(s, data.bytes, sizeof data.bytes);
  for (const auto& d : s.dots) EXPECT_FALSE(d.visible);
}

// What the scene's cameras report reaches the module's pixel points exactly as the scene computes
// them, through the simulated device's extended IR reports, with noise and dropped dots.
TEST(WiimoteAgainstSimulator, SceneReportsBecomeTheScenesModulePixels) {
  const irscene::Scene scene = irscene::defaultScene();
  irscene::Observer observer({0.5, 0.2, 7});
  const uint8_t calibration[10] = {};
  wiisim::Device dev(calibration, 0xC0);
  std::vector<wiisim::Report> replies;
  // The device is put into continuous 0x33 reports and IR preset 3, so its data reports carry
  // extended dots.
  for (const OutputReport& r : {reportDataMode(0x33)}) dev.receive(r.bytes, sizeof r.bytes, replies);
  IrSetupStep steps[kIrSetupSteps];
  irSetupSequence(3, 3, steps);
  for (const IrSetupStep& step : steps) dev.receive(step.report.bytes, sizeof step.report.bytes, replies);
  int seen = 0;
  for (int i = 0; i < 200; ++i) {
    // The 200 heads cover a 7 by 5 by 3 grid of offsets, 40, 30 and 50 apart around the head
    // centre, with one and two LEDs in turn.
    const irscene::Vec3 head{scene.headCentre.x + (i % 7 - 3) * 40.0, scene.headCentre.y + (i % 5 - 2) * 30.0,
                             scene.headCentre.z + (i % 3 - 1) * 50.0};
    irscene::Vec3 leds[2];
    const int n = irscene::headLeds(head, 1 + i % 2, 300, leds);
    for (int c = 0; c < 2; ++c) {
      const irscene::CameraReport report = observer.observe(scene.cam[c], leds, n);
      double expected[8];
      const int expectedCount = irscene::modulePixels(report, expected);
      wiisim::Dot dots[4];
      wiisim::dotsFromReport(report, dots);
      wiisim::Report data;
      ASSERT_TRUE(dev.dataReport(dots, data));
      wiimote_state s{};
      decodeInputReport(s, data.bytes, sizeof data.bytes);
      double points[8];
      int32_t sizes[4];
      ASSERT_EQ(cameraPoints(s, points, sizes), expectedCount) << i << " camera " << c;
      // The doubles must be equal to the last bit: the device path and the scene's own pixel
      // computation must agree, including the values of empty slots.
      for (int k = 0; k < 8; ++k) ASSERT_EQ(points[k], expected[k]) << i << " camera " << c << " value " << k;
      seen += expectedCount;
    }
  }
  EXPECT_GT(seen, 300) << "the cameras see the head volume";
}

// The scene dot source shows the calibration board's four LEDs to both cameras at each pose in
// turn, and the head LEDs along a path once it follows one.
TEST(WiimoteAgainstSimulator, SceneDotsShowTheBoardPosesThenTheHead) {
  const irscene::Scene scene = irscene::defaultScene();
  wiisim::SceneDots source(scene, irscene::Observation{});
  // Twenty board poses of 100 ms each, each sampled at its middle.
  source.showBoards(irscene::calibrationBoardPoses(scene, 20), 100);
  wiisim::Dot first[4], dots[4];
  source.dots(0, 50, first);
  for (int pose = 0; pose < 20; ++pose) {
    for (int c = 0; c < 2; ++c) {
      source.dots(c, pose * 100.0 + 50, dots);
      int visible = 0;
      for (const auto& d : dots) visible += d.visible;
      EXPECT_EQ(visible, 4) << "pose " << pose << " camera " << c;
    }
  }
  source.dots(0, 150, dots);
  // rawX * 1024 + rawY folds a dot's position into one number, so positions can be compared
  // directly.
  EXPECT_NE(dots[0].rawX * 1024 + dots[0].rawY, first[0].rawX * 1024 + first[0].rawY) << "the next pose";
  const std::vector<irscene::PathPoint> path = {{0, scene.headCentre.x, scene.headCentre.y, scene.headCentre.z},
                                                {1000, scene.headCentre.x + 100, scene.headCentre.y, scene.headCentre.z}};
  // Two head LEDs follow a 1000 ms path that moves 100 in x, so at 500 ms each camera sees exactly
  // the first two dots.
  source.followHead(path, 2, 300);
  wiisim::Dot head[2][4];
  for (int c = 0; c < 2; ++c) {
    source.dots(c, 500, head[c]);
    EXPECT_TRUE(head[c][0].visible && head[c][1].visible && !head[c][2].visible) << "camera " << c;
  }
  EXPECT_EQ(source.pathMs(500), 500);

  // Cued by the host: one LED at a display mark, then the path again from a later time.
  source.showMark(1);
  // While a mark is shown the path time is -1. Each camera sees one dot, placed where a noiseless
  // observer sees marks[1].
  EXPECT_EQ(source.pathMs(600), -1);
  irscene::Observer still({});
  for (int c = 0; c < 2; ++c) {
    source.dots(c, 600, dots);
    const irscene::CameraReport r = still.observe(scene.cam[c], &scene.marks[1], 1);
    EXPECT_TRUE(dots[0].visible && !dots[1].visible) << "camera " << c;
    EXPECT_EQ(dots[0].rawX * 1024 + dots[0].rawY, r.slot[0].x * 1024 + r.slot[0].y) << "camera " << c;
  }
  // Restarting at 2000 ms puts 2500 ms at path time 500, so the second dot matches the one seen at
  // 500 before.
  source.restartHead(2000);
  EXPECT_EQ(source.pathMs(2500), 500);
  for (int c = 0; c < 2; ++c) {
    source.dots(c, 2500, dots);
    EXPECT_EQ(dots[1].rawX * 1024 + dots[1].rawY, head[c][1].rawX * 1024 + head[c][1].rawY) << "camera " << c;
  }
  source.hide();
  source.dots(0, 2600, dots);
  EXPECT_FALSE(dots[0].visible);
}

}  // namespace
