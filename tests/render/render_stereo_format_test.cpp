// Quad-buffered pixel formats: whether a device context offers one, the formats set on windows,
// and the attribute list of the stereo request.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/render_stereo_format.h"
#include "settings/settings_records.h"

namespace {

// Formats 1..3 of a device context, with the stereo flag where `stereo` says.
std::vector<uint32_t> g_formats;
int describe(void*, int index, uint32_t* flags) {
  if (index < 1 || index > static_cast<int>(g_formats.size())) return 0;
  *flags = g_formats[index - 1];
  return static_cast<int>(g_formats.size());
}

TEST(StereoFormat, IsLookedForOnlyInShutterMode) {
  settings::GlobalBlock& g = settings::globalBlock();
  g_formats = {0x25, 0x25 | render::kPfdStereo, 0x25};
  g.stereoMode = 3;
  EXPECT_FALSE(render::CheckStereoFormat(nullptr, describe, g.stereoMode));
  EXPECT_EQ(render::stereoFormatAvailable, 0);
  EXPECT_EQ(render::stereoFormatUnchecked, 1);
  g.stereoMode = 4;
  EXPECT_TRUE(render::CheckStereoFormat(nullptr, describe, g.stereoMode));
  EXPECT_EQ(render::stereoFormatAvailable, 1);
  EXPECT_EQ(render::stereoFormatUnchecked, 0);
  g_formats = {0x25, 0x25};
  EXPECT_FALSE(render::CheckStereoFormat(nullptr, describe, g.stereoMode));
  EXPECT_EQ(render::stereoFormatAvailable, 0);
  EXPECT_EQ(render::stereoFormatUnchecked, 0);
}

TEST(StereoAttributes, ThreePairsBecomeFive) {
  const int host[] = {0x2001, 1, 0x2010, 1, 0x2011, 1, 0, 0};
  int out[16];
  ASSERT_EQ(render::stereoAttributeList(host, out, 16), 10);
  const int want[] = {0x2001, 1, 0x2010, 1, 0x2011, 1, 0x2012, 1, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], want[i]) << i;
  // An empty or absent list gets the stereo pair alone.
  EXPECT_EQ(render::stereoAttributeList(nullptr, out, 16), 4);
  EXPECT_EQ(out[0], 0x2012);
  // Too little room, or a list without its terminator within the bound: no list.
  EXPECT_EQ(render::stereoAttributeList(host, out, 9), 0);
  std::vector<int> endless(2 * render::kMaxAttributePairs + 2, 7);
  EXPECT_EQ(render::stereoAttributeList(endless.data(), out, 16), 0);
}

// The format set on each window is remembered per device context; a ninth window's record takes
// the place of the oldest.
TEST(StereoFormat, EachWindowKeepsItsFormatAndANinthTakesTheOldestsPlace) {
  render::forgetPixelFormats();
  int dcs[10];
  render::recordPixelFormat(&dcs[0], true);
  render::recordPixelFormat(&dcs[1], false);
  render::recordPixelFormat(&dcs[2], true);
  EXPECT_TRUE(render::stereoPixelFormat(&dcs[0]));
  EXPECT_FALSE(render::stereoPixelFormat(&dcs[1]));
  EXPECT_FALSE(render::stereoPixelFormat(&dcs[9])) << "a window never set";
  render::recordPixelFormat(&dcs[0], false);  // set again: the same record
  EXPECT_FALSE(render::stereoPixelFormat(&dcs[0]));
  render::recordPixelFormat(&dcs[0], true);
  for (int i = 3; i < 8; ++i) render::recordPixelFormat(&dcs[i], true);
  EXPECT_TRUE(render::stereoPixelFormat(&dcs[0])) << "eight windows fit";
  render::recordPixelFormat(&dcs[8], true);
  EXPECT_FALSE(render::stereoPixelFormat(&dcs[0])) << "the oldest gave way";
  EXPECT_TRUE(render::stereoPixelFormat(&dcs[2]));
  EXPECT_TRUE(render::stereoPixelFormat(&dcs[8]));
  render::forgetPixelFormats();
  for (int& dc : dcs) EXPECT_FALSE(render::stereoPixelFormat(&dc));
}

}  // namespace
