// Stereo pixel formats for shutter glasses: the host's pixel-format requests get the stereo flag
// when the shutter mode is selected and the driver offers such a format, and the host's look-up of
// wglChoosePixelFormatARB gets a version that asks for a stereo format first.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "host/host_pixel_format.h"
#include "platform/platform_gl.h"
#include "render/render_stereo_format.h"

namespace host {
namespace {

using ChooseArbFn = BOOL(WINAPI*)(HDC, const int*, const FLOAT*, UINT, int*, UINT*);

// The platform's wglChoosePixelFormatARB, taken from the first look-up that found it.
ChooseArbFn g_chooseArb = nullptr;
bool g_chooseArbResolved = false;

int describeFormat(void* dc, int index, uint32_t* flags) {
  PIXELFORMATDESCRIPTOR pfd{};
  const int n = DescribePixelFormat(static_cast<HDC>(dc), index, sizeof pfd, &pfd);
  *flags = n > 0 ? pfd.dwFlags : 0;
  return n;
}

BOOL WINAPI stereoChoosePixelFormatARB(HDC dc, const int* attributes, const FLOAT* floatAttributes,
                                       UINT maxFormats, int* formats, UINT* count) {
  const ChooseArbFn platformChoose = g_chooseArb;
  if (!platformChoose) return FALSE;
  if (render::stereoFormatAvailable) {
    int copy[2 * render::kMaxAttributePairs + 4];
    if (render::stereoAttributeList(attributes, copy, sizeof copy / sizeof copy[0]) > 0 &&
        platformChoose(dc, copy, floatAttributes, maxFormats, formats, count) && count && *count >= 1)
      return TRUE;
  }
  // No stereo format: the host's own request.
  return platformChoose(dc, attributes, floatAttributes, maxFormats, formats, count);
}

}  // namespace

bool CheckStereoFormat(void* dc, int32_t stereoMode) {
  return render::CheckStereoFormat(dc, describeFormat, stereoMode);
}

int StereoChoosePixelFormat(void* dc, const void* descriptor, int32_t stereoMode) {
  const auto* pfd = static_cast<const PIXELFORMATDESCRIPTOR*>(descriptor);
  if (pfd && CheckStereoFormat(dc, stereoMode)) {
    PIXELFORMATDESCRIPTOR copy = *pfd;
    copy.dwFlags |= PFD_STEREO;
    return platform::real().ChoosePixelFormat(dc, &copy);
  }
  return platform::real().ChoosePixelFormat(dc, descriptor);
}

namespace {
// The window's format as it was set: the shutter output needs a quad-buffered one.
int recordFormatSet(void* dc, int format, int result) {
  uint32_t flags = 0;
  if (result) render::recordPixelFormat(dc, describeFormat(dc, format, &flags) > 0 && (flags & PFD_STEREO));
  return result;
}
}  // namespace

int StereoSetPixelFormat(void* dc, int format, const void* descriptor) {
  const auto* pfd = static_cast<const PIXELFORMATDESCRIPTOR*>(descriptor);
  if (render::stereoFormatAvailable && pfd) {
    uint32_t flags = 0;
    describeFormat(dc, format, &flags);
    if (!(flags & PFD_STEREO)) {
      PIXELFORMATDESCRIPTOR copy = *pfd;
      copy.dwFlags |= PFD_STEREO;
      const int stereo = platform::real().ChoosePixelFormat(dc, &copy);
      const int chosen = stereo ? stereo : format;
      return recordFormatSet(dc, chosen, platform::real().SetPixelFormat(dc, chosen, &copy));
    }
  }
  return recordFormatSet(dc, format, platform::real().SetPixelFormat(dc, format, descriptor));
}

void* StereoProcAddress(const char* name, void* found) {
  if (!name || reinterpret_cast<uintptr_t>(name) <= 0xFFFF) return found;  // an ordinal
  if (std::strcmp(name, "wglChoosePixelFormatARB") != 0) return found;
  if (!g_chooseArbResolved) {
    g_chooseArb = reinterpret_cast<ChooseArbFn>(found);
    g_chooseArbResolved = found != nullptr;
  }
  return g_chooseArb ? reinterpret_cast<void*>(stereoChoosePixelFormatARB) : found;
}

}  // namespace host
