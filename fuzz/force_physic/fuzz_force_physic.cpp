// "/forcephysic" arguments of a command line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "table/table_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  std::string xml, zip;
  table::parseForcePhysic(line, xml, zip);
  // Traps when either parsed name comes out longer than the whole input line, so the fuzzer
  // reports that input as a fault.
  if (xml.size() > size || zip.size() > size) __builtin_trap();
  return 0;
}
