// The plug-in's portable part: datagrams, the pose mapping, the settings file and the receive
// counters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "opentrack_datagram.h"
#include "opentrack_mapping.h"
#include "opentrack_receiver.h"
#include "opentrack_settings.h"

namespace {

using namespace opentrack;

// Six doubles as OpenTrack sends them: little-endian, whatever this machine's order.
std::vector<unsigned char> datagram(const double v[6]) {
  std::vector<unsigned char> out(48);
  for (int i = 0; i < 6; ++i) {
    uint64_t bits;
    std::memcpy(&bits, &v[i], 8);
    for (int b = 0; b < 8; ++b) out[8 * i + b] = static_cast<unsigned char>(bits >> (8 * b));
  }
  return out;
}

TEST(OpenTrackDatagram, SizesValuesAndRanges) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double v[6];
    std::size_t size;
    Verdict expected;
  };
  const Case cases[] = {
      {{1.5, -2, 3, 10, -20, 30}, 48, Verdict::Accepted},
      {{1000, -1000, 1000, 360, -360, 360}, 48, Verdict::Accepted},  // the limits themselves
      {{1, 2, 3, 4, 5, 6}, 47, Verdict::WrongSize},
      {{1, 2, 3, 4, 5, 6}, 49, Verdict::WrongSize},
      {{1, 2, 3, 4, 5, 6}, 0, Verdict::WrongSize},
      {{nan, 2, 3, 4, 5, 6}, 48, Verdict::NotFinite},
      {{1, 2, 3, 4, 5, inf}, 48, Verdict::NotFinite},
      {{1, -inf, 3, 4, 5, 6}, 48, Verdict::NotFinite},
      {{1000.001, 2, 3, 4, 5, 6}, 48, Verdict::OutOfRange},
      {{1, 2, -1001, 4, 5, 6}, 48, Verdict::OutOfRange},
      {{1, 2, 3, 360.5, 5, 6}, 48, Verdict::OutOfRange},
      {{1, 2, 3, 4, 5, -400}, 48, Verdict::OutOfRange},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> d = datagram(c.v);
    d.resize(c.size + 1);  // room for the 49-byte case
    Pose p{7, 7, 7, 7, 7, 7};
    EXPECT_EQ(parseDatagram(d.data(), c.size, p), c.expected) << "size " << c.size << " x " << c.v[0];
    if (c.expected == Verdict::Accepted) {
      EXPECT_EQ(p.x, c.v[0]);
      EXPECT_EQ(p.roll, c.v[5]);
    } else {
      EXPECT_EQ(p.x, 7) << "a dropped datagram leaves the pose alone";
    }
  }
  Pose p;
  EXPECT_EQ(parseDatagram(nullptr, 48, p), Verdict::WrongSize);
}

TEST(OpenTrackDatagram, ReadsLittleEndianBytes) {
  // 1.0 is 3F F0 00 .. 00 big-endian; OpenTrack sends it lowest byte first.
  unsigned char d[48] = {};
  d[6] = 0xF0, d[7] = 0x3F;       // x = 1
  d[8 + 7] = 0xC0;                // y = -2 (C0 00 .. 00)
  Pose p;
  ASSERT_EQ(parseDatagram(d, 48, p), Verdict::Accepted);
  EXPECT_EQ(p.x, 1.0);
  EXPECT_EQ(p.y, -2.0);
  EXPECT_EQ(p.z, 0.0);
}

TEST(OpenTrackMapping, EachAxisScaleInvertAndRecentre) {
  Settings s;
  s.centre[0] = 1, s.centre[1] = 20, s.centre[2] = 30;
  struct Case {
    Pose pose;
    double scale[3];
    int invert[3];
    Real expected;
  };
  const double in = 10 / 2.54;  // 10 cm in inches
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 20, 30}},
      {{10, 0, 0, 45, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1 + in, 20, 30}},     // x: across; angles play no part
      {{-10, 0, 0, 0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1 - in, 20, 30}},
      {{0, 0, 10, 0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 20 + in, 30}},      // z back: off the glass
      {{0, 10, 0, 0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 20, 30 - in}},      // y up: up the screen
      {{10, 10, 10, 0, 0, 0}, {2, 0.5, 0}, {0, 0, 0}, {1 + 2 * in, 20 + 0.5 * in, 30}},
      {{10, 10, 10, 0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {1 - in, 20 + in, 30 - in}},
      {{10, 10, 10, 0, 0, 0}, {1, 1, 1}, {0, 1, 0}, {1 + in, 20 - in, 30 - in}},
      {{10, 10, 10, 0, 0, 0}, {1, 1, 1}, {0, 0, 1}, {1 + in, 20 + in, 30 + in}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) s.scale[i] = c.scale[i], s.invert[i] = c.invert[i];
    const Real r = mapPose(s, c.pose);
    EXPECT_NEAR(r.x, c.expected.x, 1e-12) << c.pose.x << " " << c.pose.y << " " << c.pose.z;
    EXPECT_NEAR(r.y, c.expected.y, 1e-12) << c.pose.x << " " << c.pose.y << " " << c.pose.z;
    EXPECT_NEAR(r.z, c.expected.z, 1e-12) << c.pose.x << " " << c.pose.y << " " << c.pose.z;
  }
  // Recentre: the pose in hand becomes the centre, and moves are taken from there.
  for (int i = 0; i < 3; ++i) s.scale[i] = 1, s.invert[i] = 0;
  recentre(s, Pose{5, -4, 12, 0, 0, 0});
  const Real here = mapPose(s, Pose{5, -4, 12, 0, 0, 0});
  EXPECT_NEAR(here.x, 1, 1e-12);
  EXPECT_NEAR(here.y, 20, 1e-12);
  EXPECT_NEAR(here.z, 30, 1e-12);
  const Real moved = mapPose(s, Pose{15, -4, 12, 0, 0, 0});
  EXPECT_NEAR(moved.x, 1 + in, 1e-12);
}

TEST(OpenTrackSettings, FileRoundTripAndLayout) {
  Settings s;
  s.port = 5555;
  s.centre[0] = -3.25, s.centre[1] = 24, s.centre[2] = 18.5;
  s.scale[0] = 2, s.scale[1] = 0.5, s.scale[2] = 0;
  s.invert[1] = 1;
  s.origin[2] = -7;
  s.centreSet = 1;
  unsigned char bytes[kSettingsFileSize];
  writeSettingsFile(s, bytes);
  EXPECT_EQ(std::memcmp(bytes, "OTUD\x01\0\0\0\xb3\x15\0\0", 12), 0);  // magic, version 1, port 5555
  EXPECT_EQ(bytes[16], 1);                                            // invert y
  EXPECT_EQ(bytes[24], 1);                                            // centre set
  Settings back;
  ASSERT_TRUE(readSettingsFile(bytes, sizeof bytes, back));
  EXPECT_TRUE(sameSettings(s, back));
}

TEST(OpenTrackSettings, ShortOrForeignFilesLeaveDefaultsAndValuesAreClamped) {
  Settings s;
  unsigned char bytes[kSettingsFileSize];
  writeSettingsFile(s, bytes);
  Settings r;
  r.port = 1234;
  EXPECT_FALSE(readSettingsFile(bytes, kSettingsFileSize - 1, r));
  EXPECT_EQ(r.port, 1234);
  bytes[0] = 'X';
  EXPECT_FALSE(readSettingsFile(bytes, sizeof bytes, r));
  writeSettingsFile(s, bytes);
  bytes[4] = 2;  // a later version
  EXPECT_FALSE(readSettingsFile(bytes, sizeof bytes, r));

  // Out-of-range and non-finite values written by another program.
  writeSettingsFile(s, bytes);
  const double nan = std::numeric_limits<double>::quiet_NaN(), big = 1e300;
  bytes[8] = bytes[9] = bytes[10] = bytes[11] = 0xFF;  // port -1
  bytes[12] = 7;                                       // invert x = 7
  std::memcpy(bytes + 32, &nan, 8);                    // centre x (little-endian host assumed by the test)
  std::memcpy(bytes + 56, &big, 8);                    // scale x
  std::memcpy(bytes + 64, &nan, 8);                    // scale y
  ASSERT_TRUE(readSettingsFile(bytes, sizeof bytes, r));
  EXPECT_EQ(r.port, 1);
  EXPECT_EQ(r.invert[0], 1);
  EXPECT_EQ(r.centre[0], 0);
  EXPECT_EQ(r.scale[0], 10);
  EXPECT_EQ(r.scale[1], 1);
  Settings fractional;
  fractional.port = 70000.7;
  EXPECT_EQ(portOf(fractional), 65535);
}

TEST(OpenTrackReceiver, CountsDropsPushesTheNewestOfADrainAndCapsFloods) {
  Receiver rx;
  const double good[6] = {1, 2, 3, 4, 5, 6}, newer[6] = {1, 2, 9, 4, 5, 6}, bad[6] = {1, 2, 3, 4, 5, 400};
  const std::vector<unsigned char> g = datagram(good), n = datagram(newer), b = datagram(bad);
  Pose p;
  double t = 1000;
  EXPECT_FALSE(rx.receiving(t));
  EXPECT_FALSE(rx.admit(0, t)) << "an empty drain pushes nothing";
  // One datagram per drain, as a steady tracker gives: each is pushed.
  ASSERT_TRUE(rx.take(g.data(), 48, t, p));
  EXPECT_EQ(p.z, 3);
  EXPECT_TRUE(rx.admit(1, t));
  EXPECT_FALSE(rx.take(g.data(), 40, t + 1, p));
  EXPECT_FALSE(rx.take(b.data(), 48, t + 2, p));
  // A burst read at once: three valid ones, the newest pushed, the two older skipped.
  Pose newest;
  int valid = 0;
  for (const auto* d : {&g, &g, &n}) valid += rx.take(d->data(), 48, t + 10, newest);
  EXPECT_EQ(newest.z, 9);
  EXPECT_TRUE(rx.admit(valid, t + 10));
  // A flood: drains 0.1 ms apart; one push per half millisecond gets through.
  int pushed = 0;
  for (int i = 1; i <= 20; ++i) {
    rx.take(g.data(), 48, t + 10 + i * 0.1, p);
    pushed += rx.admit(1, t + 10 + i * 0.1);
  }
  EXPECT_EQ(pushed, 4);  // at 10.5, 11.0, 11.5, 12.0
  const Counters& c = rx.counters();
  EXPECT_EQ(c.valid, 24u);
  EXPECT_EQ(c.pushed, 6u);
  EXPECT_EQ(c.skipped, 18u);
  EXPECT_EQ(c.wrongSize, 1u);
  EXPECT_EQ(c.outOfRange, 1u);
  EXPECT_EQ(c.bad(), 2u);
  EXPECT_EQ(c.dropped(), 20u);
  EXPECT_TRUE(rx.receiving(t + 12 + 1000));
  EXPECT_FALSE(rx.receiving(t + 12 + 1010));

  // 250 a second for two seconds reads 250 a second; silence reads 0.
  Receiver steady;
  for (int i = 0; i < 500; ++i) steady.take(g.data(), 48, 5000 + i * 4.0, p);
  EXPECT_EQ(steady.rate(7000), 250);
  EXPECT_EQ(steady.rate(9500), 0);
}

TEST(OpenTrackReceiver, StatusRowTexts) {
  char text[256];
  statusText(text, sizeof text, State::Waiting, 4242, 0, 3, 0);
  EXPECT_NE(std::strstr(text, "waiting for data"), nullptr);
  EXPECT_NE(std::strstr(text, "3 bad, 0 skipped"), nullptr);
  statusText(text, sizeof text, State::Receiving, 4242, 250, 0, 0);
  EXPECT_NE(std::strstr(text, "receiving"), nullptr);
  EXPECT_NE(std::strstr(text, "250/s"), nullptr);
  EXPECT_EQ(std::strstr(text, "bad"), nullptr) << "no counts while nothing was dropped";
  statusText(text, sizeof text, State::PortInUse, 4243, 0, 0, 0);
  EXPECT_NE(std::strstr(text, "port 4243 is in use"), nullptr);
  statusText(text, 10, State::Receiving, 4242, 250, 0, 0);
  EXPECT_EQ(std::strlen(text), 9u);
}

}  // namespace
