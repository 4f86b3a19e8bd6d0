#include <gtest/gtest.h>

#include <cmath>

#include "camera/camera_geometry.h"
#include "settings/settings_host.h"
#include "settings/settings_records.h"

extern "C" {
void ZAX_convert_RealToFp(const double* src, double* dst);
void ZAX_convert_FpToReal(const double* src, double* dst);
double ZAX_convert_unitToFP(double v);
}

namespace {

using namespace camera;

class Geometry : public ::testing::Test {
 protected:
  void SetUp() override {
    settings::globalBlock() = settings::defaultGlobalBlock();
    const double cam[3] = {0, 500, 650};
    settings::liveProfile() = settings::newDefaultProfile(cam, false);
    resetTableDimensions();
    settings::HostSettings hs;
    hs.Width = 1920;
    hs.Height = 1080;
    settings::setHostSettings(hs);
  }
};

TEST_F(Geometry, FortyTwoInchWideScreenCabinet) {
  EXPECT_NEAR(screenHeightInches(42, 1920, 1080), 20.591, 0.001);
  double out[3];
  const double origin[3] = {0, 0, 0}, oneInch[3] = {1, 0, 0};
  ZAX_convert_RealToFp(origin, out);
  EXPECT_NEAR(out[0], 0, 1e-4);
  EXPECT_NEAR(out[1], 0, 1e-4);
  EXPECT_NEAR(out[2], 500, 1e-3);
  ZAX_convert_RealToFp(oneInch, out);
  EXPECT_NEAR(out[0], 48.565, 0.001);
  EXPECT_NEAR(out[1], 0, 1e-4);
  EXPECT_NEAR(out[2], 500, 1e-3);
  EXPECT_NEAR(ZAX_convert_unitToFP(1.0), 48.565, 0.001);
  settings::globalBlock().units = 1;  // centimetres
  EXPECT_NEAR(ZAX_convert_unitToFP(2.54), 48.565, 0.001);
}

TEST_F(Geometry, TiltedCabinetRoundTrips) {
  settings::GlobalBlock& g = settings::globalBlock();
  g.frontCabHeight = 34;
  g.rearCabHeight = 40;
  g.frontGlassPos = 2;
  g.rearGlassPos = 3;
  setTableDimensions(500, 1000, 40, 120);
  const double p[3] = {3.5, -2.0, 7.25};
  double fp[3], back[3];
  ZAX_convert_RealToFp(p, fp);
  ZAX_convert_FpToReal(fp, back);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], p[i], 1e-3) << i;
  // sin(alpha) = ((34 - 2) - (40 - 3)) / Hs: the glass tilts, so height and depth mix.
  const double up[3] = {0, 1, 0};
  ZAX_convert_RealToFp(up, fp);
  const double Hs = screenHeightInches(42, 1920, 1080), k = slantedLength(tableDimensions()) / Hs;
  const double sinA = -5.0 / Hs;
  EXPECT_NEAR(fp[1], std::sqrt(1 - sinA * sinA) * k * 3, 1e-2);  // y + front glass 2
  EXPECT_NEAR(fp[2], sinA * k * 3 + slantedLength(tableDimensions()) / 2, 1e-2);
}

TEST_F(Geometry, DesktopAnglesAndImpossibleCabinet) {
  struct Case { int cabMode; double tvAngle; double hF; double y[3]; } cases[] = {
      // desktop at 90 degrees: no tilt, y stays y
      {1, 90, 42, {0, 48.565, 500}},
      // desktop at 0 degrees: alpha = -90, y turns into -z
      {1, 0, 42, {0, 0, 500 - 48.565}},
      // a front higher than the screen can tilt: both conversions are the identity
      {0, 0, 100, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    settings::GlobalBlock& g = settings::globalBlock();
    g.cabMode = c.cabMode;
    g.tvAngle = c.tvAngle;
    g.frontCabHeight = c.hF;
    const double up[3] = {0, 1, 0};
    double out[3], back[3];
    ZAX_convert_RealToFp(up, out);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.y[i], 0.01) << c.tvAngle << " " << i;
    ZAX_convert_FpToReal(out, back);
    EXPECT_NEAR(back[1], 1, 1e-3);
  }
}

TEST_F(Geometry, ScreenMappingFitsTheSlantedTable) {
  ScreenMappingInput in;
  in.W0 = 500;
  TableDimensions t;
  t.W0 = 500; t.L0 = 1000; t.B = 40; t.A = 120;
  in.L = slantedLength(t);
  in.width = 1920;
  in.height = 1080;
  float M[16];
  screenMappingFor(in, M);
  EXPECT_NEAR(in.L, std::sqrt(1000.0 * 1000 + 80 * 80), 1e-9);
  EXPECT_NEAR(M[0], 1.076561, 1e-6);
  EXPECT_FLOAT_EQ(M[5], M[0]);
  EXPECT_FLOAT_EQ(M[10], M[0]);
  EXPECT_FLOAT_EQ(M[15], 1);
  EXPECT_FLOAT_EQ(M[12], 960);
  EXPECT_FLOAT_EQ(M[13], 540);
  EXPECT_FLOAT_EQ(M[1], 0);
  EXPECT_FLOAT_EQ(M[4], 0);

  // Quarter turns: the effective sizes swap for odd turns, the translation stays the registry's.
  struct Rot { uint32_t r; int i0, i1; float v0, v1; } rots[] = {
      {1, 4, 1, 1, -1}, {2, 0, 5, -1, -1}, {3, 4, 1, -1, 1}, {5, 4, 1, 1, -1}};
  for (const Rot& r : rots) {
    in.rotate = r.r;
    screenMappingFor(in, M);
    const double s = std::fmin(1920 / in.L, 1080 / 500.0);  // r odd: effH 1920, effW 1080
    const double sEven = std::fmin(1080 / in.L, 1920 / 500.0);
    const double expect = (r.r & 1) ? s : sEven;
    EXPECT_NEAR(M[r.i0], r.v0 * expect, 1e-5) << r.r;
    EXPECT_NEAR(M[r.i1], r.v1 * expect, 1e-5) << r.r;
    EXPECT_FLOAT_EQ(M[12], 960);
  }

  // Second eye of split or interlaced output: one pixel along the chosen direction.
  in.rotate = 0;
  const float base12 = 960, base13 = 540;
  struct Shift { int k; float dx, dy; } shifts[] = {{0, 1, 0}, {1, -1, 0}, {2, 0, 1}, {3, 0, -1}};
  for (const Shift& sh : shifts) {
    in.stereoShift = sh.k;
    screenMappingFor(in, M);
    EXPECT_FLOAT_EQ(M[12], base12 + sh.dx);
    EXPECT_FLOAT_EQ(M[13], base13 + sh.dy);
  }
}

TEST_F(Geometry, BackboxPresetsMatchTheExample) {
  BackboxInput in;
  in.left = 0; in.right = 1024; in.bottom = 0; in.top = 768;
  in.BW = 800; in.BH = 600; in.A = 150; in.y0 = 37;
  struct Case { int mode; double tx, ty, sx, sy; } cases[] = {
      {2, 512, 381.8023, 1.28, 1.28},
      {3, 512, 383.3511, 1.28, 1.321859},
      {4, 512, 266.36, 1.28, 1.28},
      {5, 512, -37, 0.998700, 0.998700},
      {6, 512, -37, 1.28, 0.998700},
  };
  for (const Case& c : cases) {
    double t[2], s[2];
    ASSERT_TRUE(backboxPreset(c.mode, in, t, s)) << c.mode;
    EXPECT_NEAR(t[0], c.tx, 1e-4) << c.mode;
    EXPECT_NEAR(t[1], c.ty, 1e-4) << c.mode;
    EXPECT_NEAR(s[0], c.sx, 1e-6) << c.mode;
    EXPECT_NEAR(s[1], c.sy, 1e-6) << c.mode;
  }
  double t[2], s[2];
  EXPECT_FALSE(backboxPreset(0, in, t, s));
  EXPECT_FALSE(backboxPreset(1, in, t, s));
  in.BW = 0;  // no picture size read from the table
  EXPECT_FALSE(backboxPreset(2, in, t, s));
}

TEST_F(Geometry, KickFollowsTheBall) {
  struct Case { int state, def; double along, across, kV, kH; } cases[] = {
      {0, 1, 0.5, 0.3, 0, 0},            // "Off": the table never moves
      {2, 0, 0.5, 0.0, 0.5, 0},          // v = 50: (50 - 1) / (99 - 1)
      {1, 0, 0.5, 0.3, 0, 0},            // "Use global" with the default off
      {1, 1, 0.995, 0.0, 1, 0},          // v = 99.5 > 99
      {2, 0, 1.0, 0.0, 0, 0},            // no ball this frame
      {2, 0, 0.5, -0.25, 0.5, -0.5},     // h = 50 of 100, left of centre
      {2, 0, 0.5, 0.75, 0.5, 1},         // beyond the high border
  };
  for (const Case& c : cases) {
    KickInput in;
    in.state = c.state;
    in.defaultOn = c.def;
    in.ballAlong = c.along;
    in.ballAcross = c.across;
    double kV, kH;
    computeKick(in, kV, kH);
    EXPECT_NEAR(kV, c.kV, 1e-9) << c.state << " " << c.along;
    EXPECT_NEAR(kH, c.kH, 1e-9) << c.state << " " << c.across;
  }
  KickInput in;
  in.state = 2;
  in.low = 60;
  in.high = 50;  // crossed borders: the high one is moved above the low one
  double kV, kH;
  computeKick(in, kV, kH);
  EXPECT_EQ(in.high, 61);
  in.hLow = in.hHigh = 40;  // equal horizontal borders must not divide by zero
  in.ballAcross = 0.2;
  computeKick(in, kV, kH);
  EXPECT_TRUE(std::isfinite(kH));
}

TEST_F(Geometry, InverseUndoesAMatrix) {
  float R[16], T[16], V[16], Vi[16], P[16];
  const double e[3] = {30, 600, 700};
  lookAtRotation(e, R);
  identity(T);
  T[12] = 30; T[13] = 600; T[14] = -700;
  multiply(R, T, V);
  ASSERT_TRUE(invert(V, Vi));
  multiply(V, Vi, P);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(P[i], i % 5 == 0 ? 1 : 0, 1e-4) << i;
  float zero[16] = {};
  EXPECT_FALSE(invert(zero, Vi));
}

}  // namespace
