#pragma once
// From OpenTrack's pose to the player's head in the cabinet's real-world frame (inches, the axes
// of ZAX's "Camera real world position" rows: x across the screen to the right, y up from the
// glass towards the player, z down the screen towards the player).
//
// OpenTrack's axes, as a tracker facing the player from the screen reports them: x to the right,
// y up, z away from the screen. So
//   real x = centre x + scale x * (x - origin x) / 2.54
//   real y = centre y + scale y * (z - origin z) / 2.54   (moving back raises the eye off the glass)
//   real z = centre z - scale z * (y - origin y) / 2.54   (moving up moves the eye up the screen)
// and each inverted axis changes the sign of its term.
#include "opentrack_datagram.h"
#include "opentrack_settings.h"

namespace opentrack {

struct Real {
  double x = 0, y = 0, z = 0;  // inches
};

Real mapPose(const Settings& s, const Pose& p);
// "Recentre": the current pose becomes OpenTrack's zero, so that it maps to the centre.
void recentre(Settings& s, const Pose& p);

}  // namespace opentrack
