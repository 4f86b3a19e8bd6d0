// The plug-ins' conversions and table scale: guarded against missing arrays, and safe when the
// source and the destination are the same array.
#include <gtest/gtest.h>

#include "camera/camera_geometry.h"
#include "settings/settings_host.h"
#include "settings/settings_records.h"

extern "C" {
void ZAX_convert_RealToFp(const double* src, double* dst);
void ZAX_convert_FpToReal(const double* src, double* dst);
void ZAX_SetScale(double s);
}

namespace {

class Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    settings::globalBlock() = settings::defaultGlobalBlock();
    const double cam[3] = {0, 500, 650};
    settings::liveProfile() = settings::newDefaultProfile(cam, false);
    camera::resetTableDimensions();
    settings::HostSettings hs;
    hs.Width = 1920;
    hs.Height = 1080;
    settings::setHostSettings(hs);
  }
};

TEST_F(Exports, SetScaleAndNullArguments) {
  ZAX_SetScale(1.5);
  for (double v : settings::liveProfile().tableScale) EXPECT_EQ(v, 1.5);
  double out[3] = {7, 7, 7};
  ZAX_convert_RealToFp(nullptr, out);
  ZAX_convert_FpToReal(out, nullptr);
  EXPECT_EQ(out[0], 7);
}

TEST_F(Exports, ConversionInPlaceGivesWhatASeparateArrayGets) {
  using Convert = void (*)(const double*, double*);
  const struct {
    const char* name;
    Convert convert;
  } cases[] = {{"real to table", ZAX_convert_RealToFp}, {"table to real", ZAX_convert_FpToReal}};
  settings::globalBlock().frontCabHeight = 34;  // a tilted glass: every output mixes the inputs
  settings::globalBlock().rearCabHeight = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double p[3] = {3.5, -2.0, 7.25};
    double separate[3], inPlace[3] = {p[0], p[1], p[2]};
    c.convert(p, separate);
    c.convert(inPlace, inPlace);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(inPlace[i], separate[i]) << i;
  }
}

}  // namespace
