// The outside program's interface: the bodies of the BT members. An outside program lists the
// trackers (which starts the tracking system), picks one, reads the head once per frame of its own
// and kills the tracking before it frees the module.
#include "tracking/tracking_bt.h"

#include <cmath>
#include <cstring>
#include <string>

#include "settings/settings_records.h"
#include "settings/settings_writer.h"
#include "tracking/tracking_head.h"
#include "tracking/tracking_manager.h"
#include "tracking/tracking_manager_internal.h"
#include "tracking/tracking_sample_history.h"

namespace tracking {
namespace {

// The outside program's thread.
struct OutsideProgram {
  int effW = 1024, effH = 768;
  ZAX_Info info{};
  bool infoInitialised = false;
  char trackerList[kTrackerListSize] = {};
};

OutsideProgram& outside() {
  static OutsideProgram s;
  return s;
}

}  // namespace

void setEffectiveScreenSize(int width, int height) {
  if (width > 0 && height > 0) {
    outside().effW = width;
    outside().effH = height;
  }
}

void resetOutsideProgram() { outside() = OutsideProgram{}; }

const char* btGetTrackersList() {
  char* buf = outside().trackerList;
  std::memset(buf, 0, kTrackerListSize);
  // The two built-in entries and the terminator always fit; plug-in entries that would not leave
  // room for them are left out.
  static const char* const kBuiltIn[2] = {"WiiMote Cam", "ZovevUvu"};
  const size_t reserved = (std::strlen(kBuiltIn[0]) + 5) + (std::strlen(kBuiltIn[1]) + 5) + 2;
  size_t used = 0;
  auto append = [&](const char* name, size_t len, int32_t id) {
    std::memcpy(buf + used, name, len);
    buf[used + len] = '\0';
    const uint32_t u = static_cast<uint32_t>(id);
    for (int i = 0; i < 4; ++i) buf[used + len + 1 + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    used += len + 5;
  };
  const TrackerPluginEntries& plugins = trackerPluginEntries();
  std::string name;
  int32_t identifier = 0;
  for (int n = 0; plugins.trackerAt && plugins.trackerAt(n, name, identifier); ++n) {
    const size_t len = std::strlen(name.c_str());  // a name ends at its first NUL
    if (used + len + 5 + reserved > static_cast<size_t>(kTrackerListSize)) continue;
    append(name.c_str(), len, identifier);
  }
  append(kBuiltIn[0], std::strlen(kBuiltIn[0]), kWiiMoteCamId);
  append(kBuiltIn[1], std::strlen(kBuiltIn[1]), kZovevUvuId);
  buf[used] = buf[used + 1] = '\0';
  const TrackingSystemEntries& entries = trackingSystemEntries();
  if (entries.startTrackingSystem) entries.startTrackingSystem();
  publishRealToWorld();
  if (entries.switchStereoOff) entries.switchStereoOff();
  return buf;
}

bool btSetTracker(int id) {
  const int active = activePluginIndex();
  if (id == kWiiMoteCamId || id == kZovevUvuId) {
    // The mode changes with the reset: the stopping plug-in's last pushes are refused.
    switchCameraMode(id == kWiiMoteCamId ? kModeWiiMoteCam : kModeZovevUvu, true);
    stopTrackerPlugin(active);
    setActivePluginIndex(-1);
    return true;
  }
  const TrackerPluginEntries& plugins = trackerPluginEntries();
  const int mode = plugins.cameraMode ? plugins.cameraMode(id) : -1;
  // An unregistered identifier (or a plug-in that is not a tracker) selects nothing: the camera
  // mode stays as it was.
  if (mode < 0) return false;
  const int i = trackerIndexForMode(mode);
  switchCameraMode(mode, i != active);
  if (i != active) {
    stopTrackerPlugin(active);
    setActivePluginIndex(i);
    startTrackerPlugin(i);
  }
  return true;
}

ZAX_Info* btGetData() {
  OutsideProgram& f = outside();
  ZAX_Info& info = f.info;
  if (!f.infoInitialised) {
    const double D = settings::globalBlock().tvSize * 25.4;
    const double w = f.effW, h = f.effH;
    const double diag = std::sqrt(w * w + h * h);
    info.screenWidthMm = D * w / diag;
    info.screenHeightMm = D * h / diag;
    info.frame = 0;
    f.infoInitialised = true;
  }
  setFrameNumber(info.frame);
  ++info.frame;
  double x, y, z;
  ComputeHeadPosition(x, y, z);
  const double k = info.screenHeightMm / 1000.0;
  info.headX = x * k;
  info.headY = y * k;
  info.headZ = z * k;
  double offset[3];
  eyeAxisOffset(offset);
  const Vec3 v{offset[0], offset[1], offset[2]};
  const double len = length(v);
  const Vec3 axis = len > 0 ? v * (1.0 / len) : Vec3{1, 0, 0};
  info.eyeAxisX = axis.x;
  info.eyeAxisY = axis.y;
  info.eyeAxisZ = axis.z;
  return &info;
}

void btKill() {
  const TrackingSystemEntries& entries = trackingSystemEntries();
  // The Wiimotes' threads end here, before the program may free the module.
  if (entries.stopWiimotes) entries.stopWiimotes();
  ResetHistory();
  stopTrackerPlugin(activePluginIndex());
  setActivePluginIndex(-1);
  if (trackerPluginEntries().stopNonTrackers) trackerPluginEntries().stopNonTrackers();
  if (entries.freeCameraImages) entries.freeCameraImages();
  // The program may free the module next: no save may still be on its way then.
  settings::flushPendingSaves();
}

}  // namespace tracking
