// The physics document embedded in script comment lines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "table/table_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string doc = table::extractScriptPhysicsText(std::string_view(reinterpret_cast<const char*>(data), size));
  // Every comment line is appended at most twice (a declaration met while collecting is both
  // collected and a new start).
  if (doc.size() > 2 * size) __builtin_trap();
  return 0;
}
