// The tracking calls of the plug-in menu test, kept apart: the tracking headers and the plug-in
// header both declare the tracking record.
#include "camera/camera_frame.h"
#include "settings/settings_records.h"
#include "tracking/tracking_manager.h"
#include "tracking/tracking_head.h"
#include "host/host_assembly.h"

namespace menutest {

void resetTracking() {
  tracking::resetTrackerManager();
  host::AssembleTrackerPlugins();
}

void setTrackedPoint(double x, double y, double z) { tracking::setTrackedWorldPoint({x, y, z}); }

void runFrame(int frame, bool hostOwnCamera, int forceArcadeMode) {
  static const double kHostCamera[3] = {0, 500, 650};
  settings::globalBlock().forceArcadeMode = forceArcadeMode;
  tracking::setHostCamera(hostOwnCamera, kHostCamera);
  tracking::setFrameNumber(frame);
  double x, y, z;
  tracking::ComputeHeadPosition(x, y, z);
}

}  // namespace menutest
