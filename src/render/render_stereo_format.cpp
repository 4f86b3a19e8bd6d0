#include "render/render_stereo_format.h"

namespace render {

uint8_t stereoFormatAvailable = 0;
uint8_t stereoFormatUnchecked = 0;

namespace {
// A few windows at most (the playfield, the backbox); the oldest record gives way.
struct FormatRecord {
  void* dc = nullptr;
  bool stereo = false;
  bool used = false;
};
FormatRecord g_formats[8];
int g_nextFormat = 0;
}  // namespace

void recordPixelFormat(void* dc, bool stereo) {
  for (FormatRecord& r : g_formats)
    if (r.used && r.dc == dc) {
      r.stereo = stereo;
      return;
    }
  g_formats[g_nextFormat] = {dc, stereo, true};
  g_nextFormat = (g_nextFormat + 1) % 8;
}

bool stereoPixelFormat(void* dc) {
  for (const FormatRecord& r : g_formats)
    if (r.used && r.dc == dc) return r.stereo;
  return false;
}

void forgetPixelFormats() {
  for (FormatRecord& r : g_formats) r = FormatRecord{};
  g_nextFormat = 0;
}

bool CheckStereoFormat(void* dc, DescribeFormatFn describe, int32_t stereoMode) {
  if (stereoMode != 4) {
    stereoFormatAvailable = 0;
    stereoFormatUnchecked = 1;
    return false;
  }
  stereoFormatUnchecked = 0;
  uint32_t flags = 0;
  const int n = describe ? describe(dc, 1, &flags) : 0;
  int count = 0;
  for (int i = n; i >= 1; --i) {
    flags = 0;
    if (describe(dc, i, &flags) > 0 && (flags & kPfdStereo)) ++count;
  }
  stereoFormatAvailable = count > 0 ? 1 : 0;
  return stereoFormatAvailable != 0;
}

int stereoAttributeList(const int* attributes, int* out, int capacity) {
  int pairs = 0;
  if (attributes)
    while (pairs < kMaxAttributePairs && attributes[2 * pairs] != 0) ++pairs;
  if (attributes && pairs == kMaxAttributePairs) return 0;
  const int needed = 2 * pairs + 4;
  if (!out || capacity < needed) return 0;
  for (int i = 0; i < 2 * pairs; ++i) out[i] = attributes[i];
  out[2 * pairs] = kWglStereoArb;
  out[2 * pairs + 1] = 1;
  out[2 * pairs + 2] = 0;
  out[2 * pairs + 3] = 0;
  return needed;
}

}  // namespace render
