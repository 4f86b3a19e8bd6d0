#include "tracking/tracking_wiimote_pair.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/platform_data_files.h"
#include "settings/settings_store.h"

namespace tracking {
namespace {

std::mutex g_camsMutex;
WiimoteCams g_cams = camsFromFile(nullptr, -1);
uint8_t g_written[kWiimoteCamsBytes] = {};
bool g_writtenSinceLoad = false;

bool camsPath(char out[settings::kPathBytes]) {
  const char* folder = settings::moduleFolder();
  if (!folder || !*folder) return false;
  const int n = std::snprintf(out, settings::kPathBytes, "%s%c%s.%s", folder, platform::kPathSeparator,
                              "WiiMoteCams", "dat");
  return n > 0 && static_cast<size_t>(n) < settings::kPathBytes;
}


}  // namespace

WiimoteCams camsFromFile(const uint8_t* bytes, long n) {
  uint8_t image[kWiimoteCamsBytes];
  std::memset(image, 0xFF, 8);
  const int32_t seven = 7;
  std::memcpy(image + 8, &seven, 4);
  std::memset(image + 12, 0, 4);
  if (bytes && n > 0) std::memcpy(image, bytes, n < 16 ? static_cast<size_t>(n) : 16);
  WiimoteCams c;
  std::memcpy(c.identity, image, 8);
  std::memcpy(&c.sensitivity, image + 8, 4);
  return c;
}

void camsToFile(const WiimoteCams& cams, uint8_t out[kWiimoteCamsBytes]) {
  std::memset(out, 0, kWiimoteCamsBytes);
  std::memcpy(out, cams.identity, 8);
  std::memcpy(out + 8, &cams.sensitivity, 4);
}

WiimoteCams wiimoteCams() {
  std::lock_guard<std::mutex> lock(g_camsMutex);
  return g_cams;
}

void setWiimoteCams(const WiimoteCams& cams) {
  std::lock_guard<std::mutex> lock(g_camsMutex);
  g_cams = cams;
}

bool loadWiimoteCamsFile() {
  char path[settings::kPathBytes];
  uint8_t bytes[kWiimoteCamsBytes];
  const long n = camsPath(path) ? platform::readFileStart(path, bytes, sizeof bytes) : -1;
  setWiimoteCams(camsFromFile(bytes, n));
  std::lock_guard<std::mutex> lock(g_camsMutex);
  g_writtenSinceLoad = false;
  return n >= 0;
}

bool saveWiimoteCamsIfChanged() {
  uint8_t image[kWiimoteCamsBytes];
  camsToFile(wiimoteCams(), image);
  {
    std::lock_guard<std::mutex> lock(g_camsMutex);
    if (g_writtenSinceLoad && std::memcmp(image, g_written, sizeof image) == 0) return true;
  }
  char path[settings::kPathBytes];
  if (!camsPath(path) || !settings::queueFileSave(path, nullptr, image, sizeof image)) return false;
  std::lock_guard<std::mutex> lock(g_camsMutex);
  std::memcpy(g_written, image, sizeof image);
  g_writtenSinceLoad = true;
  return true;
}

int sensitivityPreset() {
  const int index = wiimoteCams().sensitivity;
  return index < 0 ? 0 : (index > 7 ? 7 : index);
}


void resetWiimoteCams() {
  std::lock_guard<std::mutex> lock(g_camsMutex);
  g_cams = camsFromFile(nullptr, -1);
  std::memset(g_written, 0, sizeof g_written);
  g_writtenSinceLoad = false;
}

bool hasIdentity(const uint8_t id[8]) {
  for (int i = 0; i < 8; ++i)
    if (id[i] != 0) return true;
  return false;
}

int cameraIndexOf(uint8_t stored[8], const uint8_t idA[8], const uint8_t idB[8], const uint8_t device[8]) {
  if (std::memcmp(stored, idA, 8) != 0 && std::memcmp(stored, idB, 8) != 0 && hasIdentity(idA) &&
      hasIdentity(idB))
    std::memcpy(stored, idA, 8);
  return std::memcmp(device, stored, 8) == 0 ? 0 : 1;
}

int cameraPoints(const wiimote_state& state, double points[8], int32_t sizes[4]) {
  int next = 0;
  for (int i = 0; i < 4; ++i) {
    const wiimote_dot& d = state.dots[i];
    if (!d.visible) continue;
    points[2 * next] = std::floor(static_cast<double>(d.x) * 1016.0 + 0.1);
    points[2 * next + 1] = std::floor(760.0 - static_cast<double>(d.y) * 760.0 - 1.0 + 0.1);
    sizes[next] = d.size;
    ++next;
  }
  for (int i = next; i < 4; ++i) {
    points[2 * i] = points[2 * i + 1] = -1;
    sizes[i] = 0;
  }
  // Counted from the visible flags: a dot on the last columns (raw x 1017) has pixel x -1 too.
  return next;
}

#ifndef _WIN32
void StartConnecting() {}
void ApplySensitivity(bool) {}
void setWiimoteSensitivity(int index) {
  WiimoteCams c = wiimoteCams();
  c.sensitivity = index;
  setWiimoteCams(c);
}
void SwapCams() {}
void stopWiimotes() {}
bool wiimoteConnected(int) { return false; }
#endif

}  // namespace tracking
