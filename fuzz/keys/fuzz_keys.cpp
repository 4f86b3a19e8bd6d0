// Key file reader: any bytes read without a fault, and the bindings it reads survive a write and a
// second read unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "hud/hud_key_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  hud::KeyFileValues v{};
  for (int b = 0; b < hud::kBindingCount; ++b) v.codes[b] = hud::keyDefault(b);
  hud::parseKeyFile(reinterpret_cast<const char*>(data), size, v);
  if (std::strlen(v.snapShotPath) > hud::kKeyPathMax || std::strlen(v.snapShotBackboxPath) > hud::kKeyPathMax)
    std::abort();

  char text[2048];
  const size_t len = hud::formatKeyFile(v, text, sizeof text);
  if (len >= sizeof text || text[len] != '\0') std::abort();
  hud::KeyFileValues again{};
  hud::parseKeyFile(text, len, again);
  for (int b = 0; b < hud::kBindingCount; ++b)
    if (again.codes[b] != v.codes[b]) std::abort();
  return 0;
}
