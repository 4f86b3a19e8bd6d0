#pragma once
// The key file "zax.cfg" beside the module: one "Name = value" line per binding (a key code, or a
// letter or digit in quotes) and the two snapshot folders. An older file "Keyboard.cfg" is taken
// over when no "zax.cfg" exists.
#include <cstddef>

#include "hud/hud_keys.h"
#include "render/render_snapshot_request.h"

namespace hud {

inline constexpr size_t kKeyPathMax = render::kSnapshotPathMax;  // characters of a snapshot path

const char* keyFileName(int binding);  // name of the entry in the key file ("Menu", ...)

// Reads the key file once per process (later calls do nothing); rewrites it when it is missing or
// lacks an entry.
void loadKeyFile();
// Writes the key file from the current values (crash-safe; a failure is skipped silently).
void saveKeyFile();

// --- parsing, reusable without files (the fuzzer and the tests drive it) ---
struct KeyFileValues {
  int codes[kBindingCount];
  char snapShotPath[kKeyPathMax + 1];
  char snapShotBackboxPath[kKeyPathMax + 1];
};
inline constexpr size_t kKeyFileReadMax = 4000;  // bytes of the file that are read
inline constexpr int kKeyFileEntries = kBindingCount + 2;
// Reads entries from text (at most kKeyFileReadMax bytes are looked at) into values; entries that
// are missing keep their value. Returns the number of entries read (all read: kKeyFileEntries).
int parseKeyFile(const char* text, size_t size, KeyFileValues& values);
// Formats the whole file; returns the length written (cut to fit, always terminated).
size_t formatKeyFile(const KeyFileValues& values, char* out, size_t size);

// Folder of the key file; the module's folder by default (tests point it elsewhere).
void setKeyFileFolder(const char* folder);
// The next loadKeyFile reads the file again (tests).
void forgetKeyFileRead();

}  // namespace hud
