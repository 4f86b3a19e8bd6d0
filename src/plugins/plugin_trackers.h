#pragma once
// The tracker plug-ins as the tracker manager reaches them: the assembly hands these to
// tracking::TrackerPluginEntries, so that tracking, a lower layer, never names the registry.
#include <cstdint>
#include <string>

namespace plugins {

// Registry index of the tracker plug-in that owns a camera mode, -1 when none does.
int trackerIndexForMode(int cameraMode);
// Its identifier, -1 when none.
int32_t trackerIdForMode(int cameraMode);
// Camera mode of the tracker plug-in with this identifier, -1 when no tracker plug-in has it.
int trackerCameraMode(int32_t identifier);
// The n-th tracker plug-in in registry order: the name it is listed under and its identifier.
// False past the last one.
bool trackerAt(int n, std::string& name, int32_t& identifier);
// ZAX_PluginStart / ZAX_PluginStop of the plug-in at a registry index; nothing for an index
// without a plug-in or a plug-in without the export.
void startPluginAt(int index);
void stopPluginAt(int index);
// Its ZAX_UpdatePlayerPosition, null without one.
using PlayerPositionCall = void (*)();
PlayerPositionCall updatePlayerPositionAt(int index);
// The ambient-occlusion plug-in's "Mode:" variable, once captured from its menu rows.
void setAmbientOcclusionArcadeMode(int on);

}  // namespace plugins
