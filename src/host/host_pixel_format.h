#pragma once
// Stereo pixel formats (Win32 build): the bodies of the ChoosePixelFormat and SetPixelFormat hooks
// and the stereo entry of the extension look-up. Handles are HDC and descriptors
// PIXELFORMATDESCRIPTOR (40 bytes).

#include <cstdint>

namespace host {

// Looks for a stereo format on the device context when `stereoMode` is the shutter mode.
bool CheckStereoFormat(void* dc, int32_t stereoMode);
// The real ChoosePixelFormat, for a copy of the descriptor with the stereo flag when the settings'
// `stereoMode` is the shutter mode and a stereo format is there to be had.
int StereoChoosePixelFormat(void* dc, const void* descriptor, int32_t stereoMode);
// The real SetPixelFormat, with a stereo format in place of the host's when one is available.
int StereoSetPixelFormat(void* dc, int format, const void* descriptor);
// The extension look-up's answer for `name`: the stereo-aware wglChoosePixelFormatARB in place of
// the platform's one (`found`), which it calls; any other name keeps `found`.
void* StereoProcAddress(const char* name, void* found);

}  // namespace host
