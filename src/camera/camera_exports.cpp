// Conversions between the cabinet's real positions (inches) and table units, and the table scale,
// for plug-ins.
#include "zax_plugin.h"

#include "camera/camera_geometry.h"
#include "settings/settings_records.h"

extern "C" {

void ZAX_convert_RealToFp(const double* src, double* dst) {
  if (!src || !dst) return;
  double out[3];
  camera::RealToFp(src, out);
  dst[0] = out[0];
  dst[1] = out[1];
  dst[2] = out[2];
}

void ZAX_convert_FpToReal(const double* src, double* dst) {
  if (!src || !dst) return;
  double out[3];
  camera::FpToReal(src, out);
  dst[0] = out[0];
  dst[1] = out[1];
  dst[2] = out[2];
}

double ZAX_convert_unitToFP(double v) { return camera::UnitToFp(v); }

void ZAX_SetScale(double s) {
  double* scale = settings::liveProfile().tableScale;
  scale[0] = scale[1] = scale[2] = s;
}

}  // extern "C"
