#include "tracking/tracking_hold_mode.h"

#include <cmath>

#include "tracking/tracking_manager_internal.h"

namespace tracking {
namespace {

// Frame thread.
struct HoldState {
  int mode = 0;
  Vec3 frozen;  // the last position tracked in mode 0
};

HoldState& hold() {
  static HoldState s;
  return s;
}

}  // namespace

int holdMode() { return hold().mode; }

void setHoldMode(int mode) {
  if (mode < 0 || mode > 2) return;
  HoldState& h = hold();
  const int old = h.mode;
  if (old == mode) return;
  h.mode = mode;
  const int index = currentTrackerIndex();
  if (old == 0) stopTrackerPlugin(index);
  if (mode == 0) startTrackerPlugin(index);
}

int cycleHoldMode() {
  static const int kNext[3] = {2, 0, 1};
  setHoldMode(kNext[hold().mode]);
  return hold().mode;
}

int holdModeMessages(int mode, const char* out[2]) {
  switch (mode) {
    case 0:
      out[0] = "#c2a2#Head Tracking is ON#m0#";
      return 1;
    case 1:
      out[0] = "#ca22#Head Tracking is Off#m0#";
      out[1] = "#caaa#Static Cam position#m0#";
      return 2;
    case 2:
      out[0] = "#ca22#Head Tracking is ON#m0#";
      out[1] = "#caaa#Last captured position#m0#";
      return 2;
    default:
      return 0;
  }
}

Vec3 applyHoldMode(Vec3 pos) {
  HoldState& h = hold();
  if (h.mode == 0) {
    h.frozen = pos;
    return pos;
  }
  if (h.mode == 1) return staticCamPosition();
  if (std::abs(h.frozen.x) + std::abs(h.frozen.y) + std::abs(h.frozen.z) < 0.001) h.frozen = staticCamPosition();
  return h.frozen;
}

void resetHoldMode() { hold() = HoldState{}; }

}  // namespace tracking
