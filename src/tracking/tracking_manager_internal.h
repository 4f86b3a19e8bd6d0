#pragma once
// What the tracker manager's own files share: tracking_manager.cpp, the hold modes
// (tracking_hold_mode.cpp) and the outside program's interface (tracking_bt.cpp). No other file
// includes it.
#include <cstdint>

#include "tracking/tracking_types.h"

namespace tracking {

// The live profile's camera mode (any thread).
int32_t liveCameraMode();
// Sets the live camera mode under the input lock. forgetSource: the previous source's input and
// samples go in the same lock, so a push racing the change either lands before it (and is
// cleared) or checks its identifier after it.
void switchCameraMode(int32_t mode, bool forgetSource);
// The live profile's Static Cam position.
Vec3 staticCamPosition();

// ZAX_PluginStop / ZAX_PluginStart of the tracker plug-in at a registry index (nothing for an
// index without one); the start publishes the cabinet transform first.
void stopTrackerPlugin(int index);
void startTrackerPlugin(int index);
// Registry index of a camera mode's tracker plug-in, -1 when it has none; the current mode's.
int trackerIndexForMode(int32_t mode);
int currentTrackerIndex();
// Records the tracker plug-in started last (activePluginIndex), -1 for none.
void setActivePluginIndex(int index);

// Step 12 of the head position (tracking_hold_mode.cpp): in mode 0 the position is remembered and
// kept, mode 1 gives the Static Cam position, mode 2 the remembered one.
Vec3 applyHoldMode(Vec3 position);
void resetHoldMode();
// Forgets the outside program's record and tracker list (tracking_bt.cpp).
void resetOutsideProgram();

}  // namespace tracking
