#pragma once
// The plug-in loader: finds the libraries of the "plugins" folder beside the module at attach,
// calls their ZAX_load, records their entry points and lets them install interceptions; calls
// those entry points at fixed points of the module's life and of each frame; unloads them at
// detach.
//
// A library that does not load or lacks ZAX_load is released at once and leaves no record. A
// library whose ZAX_load registers no menu keeps a record with identifier 0: it is neither a
// tracker nor another plug-in, so of its entry points only ZAX_AttachDetours, ZAX_DetachDetours
// and ZAX_unload are ever called.
#include <string>

namespace plugins {

// Attach: loads every plug-in (the registry is emptied first). Module attach thread.
void LoadPlugins();
// Detach: per plug-in ZAX_DetachDetours (in a transaction), ZAX_unload, release; then the
// registry is emptied. A plug-in whose interceptions could not all be removed stays loaded, so
// no patched function jumps into released code.
void UnloadPlugins();
// One-time initialisation: resets the head-sample history, then ZAX_PluginStart of every plug-in
// that is not a tracker.
void StartNonTrackerPlugins();
// ZAX_PluginStop of every plug-in that is not a tracker.
void StopNonTrackerPlugins();
// Overlay, every frame: ZAX_OSD of the current camera mode's tracker and of every other plug-in.
void CallPluginOSD();
// Overlay, while the menu is shown: ZAX_hudDisplay with the same selection, then the tracker of
// the camera mode chosen in the menu is started.
void CallPluginHudDisplay();

// Slot (root-list index) of the registered tracker plug-in with this identifier, -1 when none.
int pluginSlotForTrackerId(int trackerId);

// The plug-in folder: the module's folder followed by "plugins" and a separator; empty when the
// module's folder is unknown or the path would not fit in 259 characters.
std::string pluginFolder();

// The number of camera-mode root lists when loading started: the first plug-in camera mode.
int firstPluginCameraMode();


}  // namespace plugins
