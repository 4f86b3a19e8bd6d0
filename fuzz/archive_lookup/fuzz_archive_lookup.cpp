// Entry lookup and extraction on arbitrary archive bytes held in memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "table/table_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  for (const char* name : {"XML/464.XML", "a"}) table::archiveExtract(data, size, name, out, 2);
  return 0;
}
