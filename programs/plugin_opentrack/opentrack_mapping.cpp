#include "opentrack_mapping.h"

namespace opentrack {

Real mapPose(const Settings& s, const Pose& p) {
  constexpr double kInchesPerCm = 1 / 2.54;
  const double d[3] = {p.x - s.origin[0], p.z - s.origin[2], -(p.y - s.origin[1])};
  double r[3];
  for (int i = 0; i < 3; ++i) r[i] = s.centre[i] + (s.invert[i] ? -1 : 1) * s.scale[i] * d[i] * kInchesPerCm;
  return Real{r[0], r[1], r[2]};
}

void recentre(Settings& s, const Pose& p) {
  s.origin[0] = p.x;
  s.origin[1] = p.y;
  s.origin[2] = p.z;
}

}  // namespace opentrack
