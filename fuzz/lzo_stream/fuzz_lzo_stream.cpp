// The "zLZO" stream step, and raw LZO1X data into a fixed small capacity.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "table/table_lzo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> stream(data, data + size);
  table::unpackStream(stream);
  if (size > 0) {
    std::vector<uint8_t> out(data[0] * 16u);
    size_t produced = 0;
    table::lzoDecompress(data + 1, size - 1, out.data(), out.size(), produced);
  }
  return 0;
}
