#pragma once
// Quad-buffered (stereo) pixel formats for shutter glasses: whether the window's device context
// offers one, and the attribute list of the stereo pixel-format request. The Win32 hooks that use
// them are in host/; the stereo output reads the flags.
#include <cstdint>

namespace render {

// Set when the shutter mode is selected and the device context offers a stereo format.
extern uint8_t stereoFormatAvailable;
// 1 when the last check ran while the shutter mode was not selected (nothing was looked for).
extern uint8_t stereoFormatUnchecked;

// The pixel format actually set on a window (its device context): whether it is quad-buffered.
// Recorded by the SetPixelFormat hook; the shutter output runs only on such a window, whatever the
// window's device context would have offered.
void recordPixelFormat(void* dc, bool stereo);
bool stereoPixelFormat(void* dc);
void forgetPixelFormats();

constexpr uint32_t kPfdStereo = 2;
constexpr int kWglStereoArb = 0x2012;

// Describes pixel format `index` (1-based) of the device context: stores its flags and returns
// the number of formats the context has (0 on failure).
using DescribeFormatFn = int (*)(void* dc, int index, uint32_t* flags);

// With the shutter mode (3D mode 4) as `stereoMode`, counts the context's formats with the stereo
// flag and sets stereoFormatAvailable accordingly; otherwise clears it and marks the check
// unchecked.
bool CheckStereoFormat(void* dc, DescribeFormatFn describe, int32_t stereoMode);

// Copies the (key, value) pairs of `attributes` up to the terminating key 0, appends
// (WGL_STEREO_ARB, 1) and the terminating pair (0, 0). Returns the number of ints written, or 0
// when `out` (capacity in ints) is too small or the list has no terminator within its bound.
int stereoAttributeList(const int* attributes, int* out, int capacity);
constexpr int kMaxAttributePairs = 256;

}  // namespace render
