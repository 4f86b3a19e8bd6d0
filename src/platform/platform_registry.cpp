#include "platform/platform_registry.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include <string>

namespace platform {
namespace {
std::wstring widen(const char* s) {
  std::wstring out;
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, s, -1, out.data(), n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}
}  // namespace

bool readUserRegistryValues(const char* subKey, const char* const* names, size_t count,
                            uint32_t* values, bool* found) {
  if (!subKey) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, widen(subKey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  for (size_t i = 0; i < count; ++i) {
    found[i] = false;
    BYTE buf[4] = {0, 0, 0, 0};
    DWORD size = sizeof buf;
    if (RegQueryValueExW(key, widen(names[i]).c_str(), nullptr, nullptr, buf, &size) ==
        ERROR_SUCCESS) {
      std::memcpy(&values[i], buf, 4);
      found[i] = true;
    }
  }
  RegCloseKey(key);
  return true;
}

void nativeRegistryClear() {}
void nativeRegistrySetKey(const char*) {}
void nativeRegistrySetValue(const char*, const char*, const void*, size_t) {}

}  // namespace platform

#else
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace {
struct Store {
  std::mutex lock;
  std::map<std::string, std::map<std::string, std::vector<uint8_t>>> keys;
};
Store& store() {
  static Store s;
  return s;
}
}  // namespace

bool readUserRegistryValues(const char* subKey, const char* const* names, size_t count,
                            uint32_t* values, bool* found) {
  if (!subKey) return false;
  Store& s = store();
  std::lock_guard<std::mutex> g(s.lock);
  auto k = s.keys.find(subKey);
  if (k == s.keys.end()) return false;
  for (size_t i = 0; i < count; ++i) {
    found[i] = false;
    auto v = k->second.find(names[i]);
    // Like the Win32 query into a 4-byte buffer: larger values do not fit and fail.
    if (v == k->second.end() || v->second.size() > 4) continue;
    uint8_t buf[4] = {0, 0, 0, 0};
    if (!v->second.empty()) std::memcpy(buf, v->second.data(), v->second.size());
    std::memcpy(&values[i], buf, 4);
    found[i] = true;
  }
  return true;
}

void nativeRegistryClear() {
  std::lock_guard<std::mutex> g(store().lock);
  store().keys.clear();
}

void nativeRegistrySetKey(const char* subKey) {
  std::lock_guard<std::mutex> g(store().lock);
  store().keys[subKey];
}

void nativeRegistrySetValue(const char* subKey, const char* name, const void* data, size_t size) {
  std::lock_guard<std::mutex> g(store().lock);
  auto& v = store().keys[subKey][name];
  const auto* p = static_cast<const uint8_t*>(data);
  v.assign(p, p + size);
}

}  // namespace platform
#endif
