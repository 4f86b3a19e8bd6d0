// The LZO stream's size check, in 64 bits: the module is 32-bit, and a product that wraps there
// never wraps in a 64-bit test (this test runs in both builds).
#include <gtest/gtest.h>

#include <cstdint>

#include "table/table_lzo.h"

TEST(TableSizes, LzoSizeCheckNeverWraps) {
  struct Case {
    uint64_t declared, compressed;
    table::LzoError want;
  };
  for (const Case& c : {Case{255, 1, table::LzoError::None}, Case{256, 1, table::LzoError::SizeImplausible},
                        Case{1, 0, table::LzoError::SizeImplausible},
                        // 255 times this length is 2^64 + 254: wrapped, 1000 bytes would look impossible.
                        Case{1000, 0x0101010101010102ull, table::LzoError::None},
                        Case{table::kLzoMaxOutputBytes + 1, ~0ull, table::LzoError::SizeTooLarge}}) {
    EXPECT_EQ(table::lzoCheckSize(c.declared, c.compressed), c.want) << c.declared << " from " << c.compressed;
  }
}
