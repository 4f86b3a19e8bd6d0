// The stereo output with a real OpenGL context: every composition program against a CPU reference of
// its formula over random colour pairs (read back within 1/255), through the same present the
// module runs at the end of a frame; the eye parity rules; the confinement of split screen and
// interlaced frames.
#define GL_GLEXT_PROTOTYPES 1
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "gl_test_context.h"
#include "settings/settings_host.h"
#include "platform/platform_gl.h"
#include "platform/platform_contexts.h"
#include "hud/hud_keys.h"
#include "render/render_draw.h"
#include "render/render_snapshot.h"
#include "render/render_snapshot_writer.h"
#include "render/render_state.h"
#include "render/render_stereo.h"
#include "render/render_stereo_format.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"
#include "tracking/tracking_head.h"

namespace {

constexpr int kW = 64, kH = 32;

struct C3 {
  double r, g, b;
};
double dot(C3 a, C3 w) { return a.r * w.r + a.g * w.g + a.b * w.b; }
double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
C3 clamp01(C3 c) { return {clamp01(c.r), clamp01(c.g), clamp01(c.b)}; }

// The colour stage of every composition, per channel vectors (the HC variant uses vectors).
C3 hcStage(C3 c, C3 sat, C3 con, C3 bri) {
  const double l = dot(c, {0.2125, 0.7154, 0.0721});
  c = {l + (c.r - l) * sat.r, l + (c.g - l) * sat.g, l + (c.b - l) * sat.b};
  c = {c.r + bri.r, c.g + bri.g, c.b + bri.b};
  c = {(c.r - 0.5) * con.r + 0.5, (c.g - 0.5) * con.g + 0.5, (c.b - 0.5) * con.b + 0.5};
  return clamp01(c);
}
C3 powc(C3 c, double k) { return {std::pow(c.r, k), std::pow(c.g, k), std::pow(c.b, k)}; }

struct Pp {
  double gamma = 1, contrast = 1, brightness = 0, saturation = 1;
};
C3 colorPP(C3 c, const Pp& p) {
  const C3 s{p.saturation, p.saturation, p.saturation}, k{p.contrast, p.contrast, p.contrast},
      b{p.brightness, p.brightness, p.brightness};
  return powc(hcStage(c, s, k, b), p.gamma);
}
double sum(C3 c, C3 w) { return clamp01(dot(c, w)); }

struct Ana {
  double gamma, contrast, deghost;
  C3 hc[9];  // saturation, contrast, brightness x left, right, combined
  double hcGamma;
};

C3 anachrome(C3 L, C3 R, const Ana& a) {
  const double c = a.contrast * 0.5 + 0.5, l1 = 0.45 * c, l2 = (1 - l1) / 2, r1 = c, r2 = 1 - c;
  const C3 v{sum(L, {l1, l2, l2}), std::pow(sum(R, {r2, r1, 0}), 1.15), std::pow(sum(R, {r2, 0, r1}), 1.15)};
  const double d = a.deghost * 0.1;
  return {v.r + d * v.r - 0.5 * d * v.g - 0.5 * d * v.b, v.g - 0.25 * d * v.r + 0.5 * d * v.g - 0.25 * d * v.b,
          v.b - 0.25 * d * v.r - 0.25 * d * v.g + 0.5 * d * v.b};
}

// The reference of each anaglyph mode, from the left and right colours as the window held them.
C3 anaglyphReference(int mode, C3 left, C3 right, const Pp& p, const Ana& a) {
  const C3 L = colorPP(left, p), R = colorPP(right, p);
  const double c = a.contrast * 0.5 + 0.5, l1 = 0.45 * c, l2 = (1 - l1) / 2;
  switch (mode) {
    case 0:
      return {std::pow(dot(L, {0.299, 0.587, 0.114}), a.gamma), R.g, R.b};
    case 1:
      return {std::pow(dot(L, {0, 0.7, 0.3}), a.gamma), R.g, R.b};
    case 2:
      return anachrome(L, R, a);
    case 3: {
      const double r1 = 0.8 * c, r2 = 1 - r1;
      const C3 v{std::pow(sum(R, {r1, r2, 0}), 1.15), std::pow(sum(L, {l2, l1, l2}), 1.05),
                 std::pow(sum(R, {0, r2, r1}), 1.15)};
      const double d = a.deghost * 0.275;
      return {v.r + 0.5 * d * v.r - 0.25 * d * v.g - 0.25 * d * v.b,
              v.g - 0.5 * d * v.r + 0.25 * d * v.g - 0.5 * d * v.b,
              v.b - 0.25 * d * v.r - 0.25 * d * v.g + 0.5 * d * v.b};
    }
    case 4: {
      const double r1 = c, r2 = 1 - c, k = a.deghost * 0.15 + 1;
      const double x = sum(R, {l2, l2, l1});
      const C3 v{std::pow(sum(L, {r1, 0, r2}), 1.05), std::pow(sum(L, {0, r1, r2}), 1.10),
                 (1 - x) * std::pow(x, k) + x * (1 - std::pow(1 - x, k))};
      const double d = a.deghost * 0.275;
      return {v.r + 1.5 * d * v.r - 0.75 * d * v.g - 0.75 * d * v.b,
              v.g - 0.75 * d * v.r + 1.5 * d * v.g - 0.75 * d * v.b,
              v.b - 1.5 * d * v.r - 1.5 * d * v.g + 3 * d * v.b};
    }
    default: {
      const C3 hl = hcStage(powc(L, a.hcGamma), a.hc[0], a.hc[3], a.hc[6]);
      const C3 hr = hcStage(powc(R, a.hcGamma), a.hc[1], a.hc[4], a.hc[7]);
      const C3 o = hcStage(anachrome(hl, hr, a), a.hc[2], a.hc[5], a.hc[8]);
      return powc(o, 1 / a.hcGamma);
    }
  }
}

int swaps = 0;
int ZAX_APIENTRY countSwap(void*) { return ++swaps; }

class StereoOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ctx_.ok()) << ctx_.error();
    folder_ = testsupport::makeTempDir("zax_stereo");
    settings::setModuleFolder(folder_.c_str());
    settings::globalBlock() = settings::defaultGlobalBlock();
    settings::HostSettings hs;
    hs.Width = hs.effectiveWidth = kW;
    hs.Height = hs.effectiveHeight = kH;
    settings::setHostSettings(hs);
    render::resetStereoOutput();
    platform::real().SwapBuffers = countSwap;
    swaps = 0;
    camera::frameCamera().frameNumber = 0;
    render::StartStereoOutput();
    ASSERT_NE(render::stereoTextures()[0], 0u);
  }
  void TearDown() override {
    render::ReleaseStereoTextures();
    platform::real() = platform::systemGl();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // Fills the window area (x, y, w, h) with colours.
  static void drawPixels(int w, int h, const std::vector<uint8_t>& rgba) {
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glWindowPos2i(0, 0);
    glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  }
  std::vector<uint8_t> randomPixels(int w, int h) {
    std::vector<uint8_t> v(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < v.size(); ++i) v[i] = (i % 4 == 3) ? 255 : static_cast<uint8_t>(rng_() & 255);
    return v;
  }
  // One host frame: the eye's picture drawn, the frame number advanced, then the present.
  void frame(int w, int h, const std::vector<uint8_t>& rgba) {
    drawPixels(w, h, rgba);
    ++camera::frameCamera().frameNumber;
    render::PresentFrame(nullptr);
  }
  static C3 at(const std::vector<uint8_t>& rgba, int w, int x, int y) {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
    return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
  }
  // Every window pixel against the reference; reports the first few misses.
  void expectWindow(const std::function<C3(int, int)>& reference, const char* what) {
    const std::vector<uint8_t> out = ctx_.readPixels();
    int misses = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const C3 want = clamp01(reference(x, y));
        const C3 got = at(out, kW, x, y);
        const double e = std::max({std::fabs(got.r - want.r), std::fabs(got.g - want.g), std::fabs(got.b - want.b)});
        if (e > 1.0 / 255 + 1e-6 && ++misses <= 3)
          ADD_FAILURE() << what << " pixel (" << x << ", " << y << "): got " << got.r * 255 << " "
                        << got.g * 255 << " " << got.b * 255 << ", want " << want.r * 255 << " "
                        << want.g * 255 << " " << want.b * 255;
      }
    EXPECT_EQ(misses, 0) << what;
  }

  testsupport::GlTestContext ctx_{kW, kH};
  std::string folder_;
  std::mt19937 rng_{1234};
};

TEST_F(StereoOutput, EveryProgramIsBuilt) {
  const render::StereoPrograms& p = render::stereoPrograms();
  EXPECT_NE(p.postProcess, 0u);
  EXPECT_NE(p.interlacedH, 0u);
  EXPECT_NE(p.interlacedV, 0u);
  for (uint32_t a : p.anaglyph) EXPECT_NE(a, 0u);
  EXPECT_NE(p.shutterLeft, 0u);
  EXPECT_NE(p.shutterRight, 0u);
}

// The eye offset: centimetres to table units, halved. A 1000-unit table (no slope) on a 40-inch
// screen of 64 x 32 pixels: picture height 40 x sqrt(0.25 / 1.25) = 17.889 in, so
// k = 1000 / 17.889 / 2.54 / 2 = 11.004 table units per centimetre along x.
TEST_F(StereoOutput, EyeOffsetConvertsCentimetresToHalfTheSeparation) {
  camera::setTableDimensions(500, 1000, 0, 0);
  settings::globalBlock().tvSize = 40;
  render::ReleaseStereoTextures();
  render::StartStereoOutput();
  double offset[3];
  tracking::eyeAxisOffset(offset);
  EXPECT_NEAR(offset[0], 11.004, 0.001);
  EXPECT_EQ(offset[1], 0);
  EXPECT_EQ(offset[2], 0);
  camera::resetTableDimensions();
}

// Each anaglyph scheme, with post-processing on and off, against its formula.
TEST_F(StereoOutput, AnaglyphCompositionsFollowTheirFormulas) {
  settings::GlobalBlock& g = settings::globalBlock();
  g.stereoMode = 3;
  camera::frameCamera().stereo3DActive = 1;
  std::uniform_real_distribution<double> u(0, 1);
  for (int mode = 0; mode < 6; ++mode)
    for (int pp = 0; pp < 2; ++pp) {
      Pp p;
      if (pp) p = {0.8 + 0.4 * u(rng_), 0.7 + 0.6 * u(rng_), -0.2 + 0.4 * u(rng_), 0.5 + u(rng_)};
      g.ppEnabled = pp;
      g.ppGamma = p.gamma, g.ppContrast = p.contrast, g.ppBrightness = p.brightness, g.ppSaturation = p.saturation;
      Ana a{};
      a.gamma = 0.8 + 0.4 * u(rng_);
      a.contrast = 0.5 + 0.5 * u(rng_);
      a.deghost = u(rng_);
      a.hcGamma = 0.8 + 0.4 * u(rng_);
      g.anaglyphMode = mode;
      g.anaglyphGamma = a.gamma, g.anaglyphContrast = a.contrast, g.anaglyphDeghost = a.deghost;
      g.anaMatGamma = static_cast<float>(a.hcGamma);
      float(*m[3])[3] = {g.anaMatSaturation, g.anaMatContrast, g.anaMatBrightness};
      for (int k = 0; k < 3; ++k)
        for (int e = 0; e < 3; ++e) {
          double base = k == 2 ? 0.0 : 1.0, spread = k == 2 ? 0.2 : 0.4;
          float* v = m[k][e];
          for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(base - spread / 2 + spread * u(rng_));
          a.hc[3 * k + e] = {v[0], v[1], v[2]};
        }
      const std::vector<uint8_t> left = randomPixels(kW, kH), right = randomPixels(kW, kH);
      const int before = swaps;
      frame(kW, kH, left);   // frame number 1: the left eye, nothing shown
      EXPECT_EQ(swaps, before);
      frame(kW, kH, right);  // frame number 2: the composition is shown
      EXPECT_EQ(swaps, before + 1);
      const std::string what = "anaglyph " + std::to_string(mode) + (pp ? " with post-processing" : "");
      expectWindow([&](int x, int y) { return anaglyphReference(mode, at(left, kW, x, y), at(right, kW, x, y), p, a); },
                   what.c_str());
      camera::frameCamera().frameNumber = 0;
    }
}

// Half colour and optimised without post-processing draw red alone over the right eye's frame
// instead of copying it and composing all three colours: green, blue and alpha are the right eye's
// bytes as they are, and red is the full composition's (taken with post-processing on at neutral
// values) within one level, the rounding of the neutral colour stage the red pass leaves out. The
// colour mask is the host's afterwards. Gamma 1, as it starts (the red pass skips its power there).
TEST_F(StereoOutput, RedOverTheRightEyeShowsTheFullCompositionsPicture) {
  settings::GlobalBlock& g = settings::globalBlock();
  g.stereoMode = 3;
  g.anaglyphGamma = 1;
  camera::frameCamera().stereo3DActive = 1;
  g.ppGamma = 1, g.ppContrast = 1, g.ppBrightness = 0, g.ppSaturation = 1;
  for (int mode : {0, 1}) {
    g.anaglyphMode = mode;
    const std::vector<uint8_t> left = randomPixels(kW, kH), right = randomPixels(kW, kH);
    std::vector<uint8_t> shown[2];
    for (int pp : {0, 1}) {
      g.ppEnabled = pp;
      camera::frameCamera().frameNumber = 0;
      frame(kW, kH, left);
      frame(kW, kH, right);
      shown[pp] = ctx_.readPixels();
      GLboolean mask[4] = {};
      glGetBooleanv(GL_COLOR_WRITEMASK, mask);
      EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]) << "mode " << mode << " pp " << pp;
    }
    ASSERT_EQ(shown[0].size(), right.size());
    int worstRed = 0, otherBytes = 0;
    for (size_t i = 0; i < right.size(); ++i) {
      if (i % 4 == 0) worstRed = std::max(worstRed, std::abs(int(shown[0][i]) - int(shown[1][i])));
      else otherBytes += shown[0][i] != right[i];
    }
    EXPECT_LE(worstRed, 1) << "anaglyph " << mode;
    EXPECT_EQ(otherBytes, 0) << "anaglyph " << mode << ": green, blue and alpha are the right eye's";
  }
}

// Interlaced output: each eye drawn into its half of the window; the left eye shows on even rows
// (columns for the vertical split), read from row (column) n / 2 of its half picture.
TEST_F(StereoOutput, InterlacedCompositionTakesTheLeftEyeOnEvenLines) {
  settings::GlobalBlock& g = settings::globalBlock();
  g.stereoMode = 2;
  g.ppEnabled = 1;
  g.ppGamma = 1.1, g.ppContrast = 0.9, g.ppBrightness = 0.05, g.ppSaturation = 0.8;
  const Pp p{1.1, 0.9, 0.05, 0.8};
  camera::frameCamera().stereo3DActive = 1;
  for (int split = 0; split < 2; ++split) {
    g.split = split;
    const int aw = split ? kW : kW / 2, ah = split ? kH / 2 : kH;
    const std::vector<uint8_t> left = randomPixels(aw, ah), right = randomPixels(aw, ah);
    frame(aw, ah, left);
    frame(aw, ah, right);
    expectWindow(
        [&](int x, int y) {
          const int n = split ? y : x;
          const std::vector<uint8_t>& eye = (n % 2 == 0) ? left : right;
          return colorPP(split ? at(eye, aw, x, y / 2) : at(eye, aw, x / 2, y), p);
        },
        split ? "interlaced H" : "interlaced V");
    // The next frame is confined to the half area again.
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(box[2], aw);
    EXPECT_EQ(box[3], ah);
    camera::frameCamera().frameNumber = 0;
  }
}

// A snapshot in a stereo mode holds the picture the player is shown, composed from both eyes as
// the present composes them, and without the overlay drawn over either eye's frame.
TEST_F(StereoOutput, ASnapshotHoldsTheComposedPictureWithoutTheOverlay) {
  settings::GlobalBlock& g = settings::globalBlock();
  camera::frameCamera().stereo3DActive = 1;
  platform::contextTable() = platform::HostContextTable{};
  platform::contextTable().active = 1;
  render::snapShotPath[0] = '\0';
  struct Case {
    int mode, split, anaglyph;
  } cases[] = {{1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 0, 4}};
  for (const Case& c : cases) {
    const std::string table = "m" + std::to_string(c.mode) + std::to_string(c.split) + std::to_string(c.anaglyph);
    SCOPED_TRACE(table);
    settings::setTableName(table.c_str());
    g.stereoMode = c.mode;
    g.split = c.split;
    g.anaglyphMode = c.anaglyph;
    camera::frameCamera().frameNumber = 0;
    render::stereoSettingsChanged();
    render::snapshotRequested = true;
    for (int f = 0; f < 3; ++f) {
      const int aw = c.mode == 2 && c.split == 0 ? kW / 2 : kW, ah = c.mode == 2 && c.split == 1 ? kH / 2 : kH;
      // The eye's frame, within the confinement of split screen.
      const std::vector<uint8_t> eye = randomPixels(kW, kH);
      glWindowPos2i(0, 0);
      glDrawPixels(aw, ah, GL_RGBA, GL_UNSIGNED_BYTE, eye.data());
      render::takeSnapshotIfRequested(nullptr);
      glPushAttrib(GL_SCISSOR_BIT | GL_COLOR_BUFFER_BIT);  // the overlay: a white block at the bottom left
      glEnable(GL_SCISSOR_TEST);
      glScissor(0, 0, 6, 4);
      glClearColor(1, 1, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glPopAttrib();
      ++camera::frameCamera().frameNumber;
      render::PresentFrame(nullptr);
      if (f == 1) break;  // shown: the first eye's frame and this one
    }
    EXPECT_FALSE(render::snapshotRequested);
    render::finishSnapshotWrites();
    const cv::Mat file = cv::imread(folder_ + "/" + table + ".png");
    ASSERT_TRUE(file.data);
    ASSERT_EQ(file.cols, kW);
    ASSERT_EQ(file.rows, kH);
    const std::vector<uint8_t> shown = ctx_.readPixels();
    // The block of the overlay as the window shows it: interlacing doubles its rows or columns.
    const int ox = c.mode == 2 && c.split == 0 ? 12 : 6, oy = c.mode == 2 && c.split == 1 ? 8 : 4;
    int differ = 0, overlaid = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const cv::Vec3b p = file.at<cv::Vec3b>(kH - 1 - y, x);
        const uint8_t* q = &shown[(static_cast<size_t>(y) * kW + x) * 4];
        const bool same = p[2] == q[0] && p[1] == q[1] && p[0] == q[2];
        if (x < ox && y < oy) overlaid += !same;
        else differ += !same;
      }
    EXPECT_EQ(differ, 0) << "the snapshot is the composed picture";
    EXPECT_GT(overlaid, 0) << "the overlay is not in the snapshot";
  }
  platform::contextTable() = platform::HostContextTable{};
}

// A host that keeps its bindings across frames finds them after the present as it left them:
// its textures on units 0 and 1, its active unit, its program and its depth test, whichever
// composition ran (the renderer's mirror holds what the host bound).
TEST_F(StereoOutput, ThePresentGivesTheHostBackItsBindings) {
  GLuint host[2];
  glGenTextures(2, host);
  const GLuint program = render::stereoPrograms().interlacedH;
  settings::GlobalBlock& g = settings::globalBlock();
  camera::frameCamera().stereo3DActive = 1;
  struct Case {
    const char* what;
    int mode, pp, frames;
  } cases[] = {{"anaglyph", 3, 0, 2}, {"interlaced, first eye", 2, 0, 1}, {"interlaced", 2, 1, 2}, {"mono post-process", 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g.stereoMode = c.mode;
    g.ppEnabled = c.pp;
    camera::frameCamera().frameNumber = 0;
    for (int unit = 0; unit < 2; ++unit) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glBindTexture(GL_TEXTURE_2D, host[unit]);
      render::mirror().activeTexture = GL_TEXTURE0 + unit;
      render::recordBindTexture(GL_TEXTURE_2D, host[unit]);
    }
    glUseProgram(program);
    render::mirror().hostProgram = program;
    render::rendererState().currentProgram = program;
    const std::vector<uint8_t> picture = randomPixels(kW, kH);
    for (int f = 0; f < c.frames; ++f) frame(kW, kH, picture);  // leaves the depth test off
    GLint bound[2] = {}, active = 0, inUse = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (int unit = 0; unit < 2; ++unit) {
      glActiveTexture(GL_TEXTURE0 + unit);
      glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound[unit]);
    }
    glGetIntegerv(GL_CURRENT_PROGRAM, &inUse);
    EXPECT_EQ(active, GL_TEXTURE1);
    EXPECT_EQ(bound[0], static_cast<GLint>(host[0]));
    EXPECT_EQ(bound[1], static_cast<GLint>(host[1]));
    EXPECT_EQ(inUse, static_cast<GLint>(program));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  }
  glUseProgram(0);
  render::rendererState().currentProgram = 0;
  render::mirror() = render::MirrorState{};
  glDeleteTextures(2, host);
}

// The progress screen draws the left eye's texture smoothed; the interlaced picture after it
// samples that texture texel for texel again.
TEST_F(StereoOutput, TheProgressScreenLeavesTheEyeTexturesUnsmoothed) {
  ASSERT_TRUE(render::drawDimmedPicture(true));
  ASSERT_TRUE(render::drawDimmedPicture(false));
  for (int i = 0; i < 2; ++i) {
    GLint minFilter = 0, magFilter = 0;
    glBindTexture(GL_TEXTURE_2D, render::stereoTextures()[i]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(minFilter, GL_NEAREST) << i;
    EXPECT_EQ(magFilter, GL_NEAREST) << i;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(StereoOutput, MonoPostProcessAppliesTheColourStage) {
  settings::GlobalBlock& g = settings::globalBlock();
  g.ppEnabled = 1;
  g.ppGamma = 0.9, g.ppContrast = 1.2, g.ppBrightness = -0.1, g.ppSaturation = 1.4;
  const std::vector<uint8_t> picture = randomPixels(kW, kH);
  frame(kW, kH, picture);
  EXPECT_EQ(swaps, 1);
  expectWindow([&](int x, int y) { return colorPP(at(picture, kW, x, y), {0.9, 1.2, -0.1, 1.4}); }, "post-process");
  g.ppEnabled = 0;
  frame(kW, kH, picture);
  EXPECT_EQ(swaps, 2);
  expectWindow([&](int x, int y) { return at(picture, kW, x, y); }, "no post-process");
}

// Split screen: the frame shown is the one drawn with an even number (right eye); each present
// confines the next frame to the other eye's half.
TEST_F(StereoOutput, SplitScreenConfinesEachEyeToItsHalf) {
  settings::GlobalBlock& g = settings::globalBlock();
  g.stereoMode = 1;
  camera::frameCamera().stereo3DActive = 1;
  struct Case {
    int split, frameNumber, swaps;
    int box[4];
  } cases[] = {
      {0, 1, 0, {kW / 2, 0, kW / 2, kH}}, {0, 2, 1, {0, 0, kW / 2, kH}},
      {1, 1, 0, {0, 0, kW, kH / 2}},      {1, 2, 1, {0, kH / 2, kW, kH / 2}},
  };
  for (const Case& c : cases) {
    g.split = c.split;
    swaps = 0;
    camera::frameCamera().frameNumber = c.frameNumber;
    render::PresentFrame(nullptr);
    GLint box[4], vp[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glGetIntegerv(GL_VIEWPORT, vp);
    SCOPED_TRACE("split " + std::to_string(c.split) + " frame " + std::to_string(c.frameNumber));
    EXPECT_EQ(swaps, c.swaps);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(box[i], c.box[i]);
      EXPECT_EQ(vp[i], c.box[i]);
      EXPECT_EQ(camera::frameCamera().eyeViewport[i], c.box[i]);
    }
  }
  // With 3D switched off every frame is shown, unconfined.
  camera::frameCamera().stereo3DActive = 0;
  swaps = 0;
  for (int n = 3; n < 5; ++n) {
    camera::frameCamera().frameNumber = n;
    render::PresentFrame(nullptr);
  }
  EXPECT_EQ(swaps, 2);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

}  // namespace
