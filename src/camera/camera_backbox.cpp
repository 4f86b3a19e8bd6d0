#include "camera/camera_frame.h"

#include "camera/camera_frame_internal.h"
#include "camera/camera_geometry.h"
#include "platform/platform_contexts.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"

// The backbox picture in the host's secondary window: the first glTranslatef and glScalef of each
// activation are replaced by the placement of the chosen mode.
namespace camera {

bool placeBackbox(bool isTranslate, float x, float y, float z) {
  if (platform::contextRole() != platform::kRoleBackbox) return false;
  FrameCamera& g_fc = frameCamera();
  const uint32_t activation = platform::activationCount();
  uint32_t& last = isTranslate ? g_fc.backboxTranslateActivation : g_fc.backboxScaleActivation;
  if (last == activation) return false;
  last = activation;

  settings::ProfileRecord& pr = settings::liveProfile();
  const settings::GlobalBlock& g = settings::globalBlock();
  const int32_t use = g.backboxUseSetting;
  const int32_t mode = use > 0 ? g.backboxPreset + 2 : pr.backboxMode;
  double* stored = isTranslate ? pr.backboxTranslate : pr.backboxScale;
  double v[2] = {x, y};
  if (mode == 1) {
    v[0] = stored[0];
    v[1] = stored[1];
  } else if (mode >= 2) {
    const TableDimensions& t = tableDimensions();
    BackboxInput in;
    in.left = g_fc.hostOrtho[0];
    in.right = g_fc.hostOrtho[1];
    in.bottom = g_fc.hostOrtho[2];
    in.top = g_fc.hostOrtho[3];
    in.BW = t.BW;
    in.BH = t.BH;
    in.A = t.A;
    in.y0 = g_fc.lastTranslatedY;
    double tr[2], sc[2];
    if (backboxPreset(mode, in, tr, sc)) {
      v[0] = isTranslate ? tr[0] : sc[0];
      v[1] = isTranslate ? tr[1] : sc[1];
    }
  }
  if (mode != 1 && use != 1) {
    const bool changed = stored[0] != v[0] || stored[1] != v[1] || pr.backboxMode != mode;
    stored[0] = v[0];
    stored[1] = v[1];
    if (use == 2) {
      pr.backboxMode = mode;
      if (changed) settings::settingsSaved = false;
    }
  }
  if (isTranslate) {
    gl().glTranslatef(static_cast<float>(v[0]), static_cast<float>(v[1]), z);
    g_fc.backboxSeen = 1;
    g_fc.backboxSeenFrame = g_fc.frameNumber;
  } else {
    gl().glScalef(static_cast<float>(v[0]), static_cast<float>(v[1]), z);
  }
  return true;
}


bool backboxRecentlySeen() {
  FrameCamera& g_fc = frameCamera();
  if (g_fc.backboxSeen && g_fc.frameNumber - g_fc.backboxSeenFrame > 3) g_fc.backboxSeen = 0;
  return g_fc.backboxSeen != 0;
}

void updateBackboxPlacement() {
  // The next translation and scale of the secondary window are placed again, even within the
  // activation that already placed them.
  FrameCamera& fc = frameCamera();
  fc.backboxTranslateActivation = platform::activationCount() - 1;
  fc.backboxScaleActivation = platform::activationCount() - 1;
}

}  // namespace camera
