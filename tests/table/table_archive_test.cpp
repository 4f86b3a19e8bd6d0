// The resource archive's extraction where its sizes could wrap (this test runs in both builds; the
// archive's use by the table's data is in table_data_test.cpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "table/table_archive.h"
#include "test_helpers.h"

using namespace cfbtest;

TEST(TableSizes, ArchivePaddingThatWrapsIsRefused) {
  const std::vector<uint8_t> zip = makeZip({{"a", bytes("abcdef")}});
  std::vector<uint8_t> out;
  ASSERT_EQ(table::archiveExtract(zip.data(), zip.size(), "a", out, 2), table::ArchiveError::None);
  EXPECT_EQ(out.size(), 8u);
  // Six bytes and SIZE_MAX padding bytes would be a buffer of five.
  EXPECT_EQ(table::archiveExtract(zip.data(), zip.size(), "a", out, SIZE_MAX), table::ArchiveError::EntryTooLarge);
  EXPECT_TRUE(out.empty());
}
