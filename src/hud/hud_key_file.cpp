// The key file "zax.cfg" beside the module: its entries, reading and writing.
#include "hud/hud_key_file.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "hud/hud_keys.h"
#include "platform/platform_data_files.h"
#include "platform/platform_process.h"
#include "render/render_snapshot_request.h"

namespace hud {

namespace {

constexpr const char* kNames[kBindingCount] = {"Menu",     "Menu2",   "Left",         "Right",
                                               "Up",       "Down",    "Enter",        "Snapshot",
                                               "3DSwitch", "SaveXML", "HeadTracking", "ForceArcadeMode"};
constexpr const char* kPathNames[2] = {"SnapShotPath", "SnapShotBackboxPath"};

struct KeyFileState {
  bool read = false;
  std::string folderOverride;
  bool hasFolderOverride = false;
};
KeyFileState g_file;

std::string folder() {
  return g_file.hasFolderOverride ? g_file.folderOverride : platform::moduleFolder();
}
std::string filePath(const char* name, const char* ext) {
  return folder() + platform::kPathSeparator + name + "." + ext;
}

// Earlier name of the key file: taken over when the new one does not exist yet.
void renameOldKeyFile() {
  const std::string oldPath = filePath("Keyboard", "cfg");
  const std::string newPath = filePath("zax", "cfg");
  if (!platform::isRegularFile(oldPath.c_str())) return;
  if (platform::isRegularFile(newPath.c_str())) return;  // both stay
  platform::renameFile(oldPath.c_str(), newPath.c_str());
}

// First occurrence of needle in [text, text + n); -1 when none.
long findText(const char* text, size_t n, size_t from, const char* needle) {
  const size_t len = std::strlen(needle);
  if (len == 0 || len > n) return -1;
  for (size_t i = from; i + len <= n; ++i)
    if (std::memcmp(text + i, needle, len) == 0) return static_cast<long>(i);
  return -1;
}
long findChar(const char* text, size_t n, size_t from, char c) {
  for (size_t i = from; i < n; ++i)
    if (text[i] == c) return static_cast<long>(i);
  return -1;
}

bool readBinding(const char* text, size_t n, const char* name, int& code) {
  const long at = findText(text, n, 0, name);
  if (at < 0) return false;
  const long eq = findChar(text, n, static_cast<size_t>(at) + std::strlen(name), '=');
  if (eq < 0) return false;
  // The value ends at the line's end; a last line without a newline ends with the text.
  long nl = findChar(text, n, static_cast<size_t>(eq) + 1, '\n');
  if (nl < 0) nl = static_cast<long>(n);
  int64_t value = 0;
  bool found = false;
  for (long i = eq + 1; i < nl; ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t') continue;
    if (c >= '0' && c <= '9') {
      // Saturate: a long run of digits gives a code that matches no key instead of overflowing.
      value = value * 10 + (c - '0');
      if (value > INT32_MAX) value = INT32_MAX;
      found = true;
    } else if (c == '"') {
      if (static_cast<size_t>(i) + 1 >= n) break;  // a quote that ends the text quotes nothing
      value = static_cast<unsigned char>(text[i + 1]);
      found = true;
      break;
    }
  }
  if (found) code = static_cast<int>(value);
  return found;
}

bool readPath(const char* text, size_t n, const char* name, char* out) {
  const long at = findText(text, n, 0, name);
  if (at < 0) return false;
  const long eq = findChar(text, n, static_cast<size_t>(at) + std::strlen(name), '=');
  if (eq < 0) return false;
  size_t b = static_cast<size_t>(eq) + 1, e = b;
  while (e < n && text[e] != '\r' && text[e] != '\n') ++e;
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  if (e == b) return false;
  size_t len = e - b;
  if (len > kKeyPathMax) len = kKeyPathMax;
  std::memcpy(out, text + b, len);
  out[len] = '\0';
  return true;
}

KeyFileValues currentValues() {
  KeyFileValues v{};
  std::memcpy(v.codes, keyCodes, sizeof v.codes);
  std::memcpy(v.snapShotPath, render::snapShotPath, sizeof v.snapShotPath);
  std::memcpy(v.snapShotBackboxPath, render::snapShotBackboxPath, sizeof v.snapShotBackboxPath);
  return v;
}

}  // namespace

const char* keyFileName(int binding) {
  return binding >= 0 && binding < kBindingCount ? kNames[binding] : "";
}

int parseKeyFile(const char* text, size_t size, KeyFileValues& values) {
  if (!text) return 0;
  const size_t n = size < kKeyFileReadMax ? size : kKeyFileReadMax;
  int read = 0;
  for (int b = 0; b < kBindingCount; ++b)
    if (readBinding(text, n, kNames[b], values.codes[b])) ++read;
  if (readPath(text, n, kPathNames[0], values.snapShotPath)) ++read;
  if (readPath(text, n, kPathNames[1], values.snapShotBackboxPath)) ++read;
  return read;
}

size_t formatKeyFile(const KeyFileValues& v, char* out, size_t size) {
  if (!out || size == 0) return 0;
  size_t len = 0;
  out[0] = '\0';
  auto put = [&](const char* name, const char* value) {
    if (len >= size - 1) return;
    const int r = std::snprintf(out + len, size - len, "%s = %s\n", name, value);
    if (r < 0) return;
    len += static_cast<size_t>(r) < size - len ? static_cast<size_t>(r) : size - len - 1;
  };
  for (int b = 0; b < kBindingCount; ++b) {
    char value[16];
    const int c = v.codes[b];
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
      std::snprintf(value, sizeof value, "\"%c\"", c);
    else
      std::snprintf(value, sizeof value, "%d", c);
    put(kNames[b], value);
  }
  char path[kKeyPathMax + 1];
  std::memcpy(path, v.snapShotPath, kKeyPathMax);
  path[kKeyPathMax] = '\0';
  put(kPathNames[0], path);
  std::memcpy(path, v.snapShotBackboxPath, kKeyPathMax);
  path[kKeyPathMax] = '\0';
  put(kPathNames[1], path);
  return len;
}

void saveKeyFile() {
  if (folder().empty()) return;  // no folder known: nowhere to write
  renameOldKeyFile();
  char text[kBindingCount * 48 + 2 * (kKeyPathMax + 48)];
  const size_t len = formatKeyFile(currentValues(), text, sizeof text);
  platform::writeFileReplacing(filePath("zax", "cfg").c_str(), text, len);  // failure: skipped
}

void loadKeyFile() {
  if (g_file.read) return;
  g_file.read = true;
  if (folder().empty()) return;
  renameOldKeyFile();
  static char buf[kKeyFileReadMax];
  const long got = platform::readFileStart(filePath("zax", "cfg").c_str(), buf, sizeof buf);
  int read = 0;
  if (got >= 0) {
    KeyFileValues v = currentValues();
    read = parseKeyFile(buf, static_cast<size_t>(got), v);
    std::memcpy(keyCodes, v.codes, sizeof keyCodes);
    std::memcpy(render::snapShotPath, v.snapShotPath, sizeof render::snapShotPath);
    std::memcpy(render::snapShotBackboxPath, v.snapShotBackboxPath, sizeof render::snapShotBackboxPath);
    syncNavKeys();
  }
  if (got < 0 || read < kKeyFileEntries) saveKeyFile();
}

void setKeyFileFolder(const char* f) {
  g_file.hasFolderOverride = f != nullptr;
  g_file.folderOverride = f ? f : "";
}

void forgetKeyFileRead() { g_file.read = false; }

}  // namespace hud
