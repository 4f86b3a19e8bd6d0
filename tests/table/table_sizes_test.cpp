// Sizes taken from a table file, checked in 64 bits. The module is 32-bit: there a product of two
// counts from a header wraps long before a 64-bit build would notice. The files here are computed
// as they are read, many gigabytes large, and never written anywhere; this test runs in both builds.
#include <gtest/gtest.h>

#include <cstdint>

#include "cfb_synthetic.h"
#include "table/table_archive.h"
#include "table/table_cfb.h"
#include "table/table_lzo.h"
#include "test_helpers.h"

using namespace cfbtest;
using table::CfbError;
using table::CompoundFile;

namespace {

constexpr uint64_t kGiB = 1ull << 30;
constexpr uint32_t kDifSect = 0xFFFFFFFCu;

CfbError openWords(CompoundFile& doc, uint64_t size, WordSource::Word word) {
  return doc.open(std::make_unique<WordSource>(size, std::move(word)));
}

}  // namespace

// A header declaring as many FAT sectors as its (claimed) file holds. Every word of sector s is
// s + 1, so the DIFAT chain runs s -> s + 1 and lists as many FAT sectors as the header declares.
// 2^22 sectors of 1024 entries (version 4) or 2^25 of 128 (version 3) are 2^32 entries in a
// file of 16 GiB: a 32-bit product is 0, and the FAT would be written into an empty buffer.
TEST(TableSizes, RefusesAFatTooLargeToHold) {
  struct Case {
    const char* what;
    int version;
    uint64_t numFat;
  };
  for (const Case& c : {Case{"2^32 entries of 4096-byte sectors", 4, 1ull << 22},
                        Case{"2^32 + 1024 entries of 4096-byte sectors", 4, (1ull << 22) + 1},
                        Case{"2^32 entries of 512-byte sectors", 3, 1ull << 25},
                        Case{"one sector more than the cap, 4096-byte sectors", 4, table::kCfbMaxFatBytes / 4096 + 1},
                        Case{"one sector more than the cap, 512-byte sectors", 3, table::kCfbMaxFatBytes / 512 + 1}}) {
    const uint32_t shift = c.version == 4 ? 12 : 9;
    const uint64_t perDifat = (1u << shift) / 4 - 1;
    const uint64_t numDifat = c.numFat / perDifat + 1;
    std::vector<uint8_t> h = emptyHeader(c.version);
    put32(h, 44, static_cast<uint32_t>(c.numFat));
    put32(h, 68, 200);
    put32(h, 72, static_cast<uint32_t>(numDifat));
    for (uint32_t i = 0; i < 109; ++i) put32(h, 76 + 4 * i, 1 + i);
    const uint64_t size = (c.numFat + numDifat + 300) << shift;
    CompoundFile doc;
    EXPECT_EQ(openWords(doc, size,
                        [&](uint64_t o) {
                          if (o < 512) return wordOf(h, o);
                          return o < (1u << shift) ? 0u : static_cast<uint32_t>(o >> shift);
                        }),
              CfbError::SizeTooLarge)
        << c.what << ", a file of " << (size >> 20) << " MiB";
    EXPECT_FALSE(doc.isOpen());
  }
}

// A valid file whose only stream lies beyond 4 GiB: its FAT (kept within the cap), its DIFAT chain,
// directory and data are all computed. Sector 0 is the directory, 1..D the DIFAT, then the FAT.
class FarStream : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    version = GetParam();
    shift = version == 4 ? 12 : 9;
    per = (1u << shift) / 4;
    streamStart = static_cast<uint32_t>((4 * kGiB) >> shift) + 8;
    streamSectors = version == 4 ? 2 : 12;
    streamSize = (static_cast<uint64_t>(streamSectors) << shift) - 100;
    const uint64_t sectors = static_cast<uint64_t>(streamStart) + streamSectors;
    fatCount = static_cast<uint32_t>((sectors + per - 1) / per);
    difatCount = fatCount > 109 ? (fatCount - 109 + per - 2) / (per - 1) : 0;

    head = emptyHeader(version);
    put32(head, 40, version == 4 ? 1 : 0);
    put32(head, 44, fatCount);
    put32(head, 48, 0);
    put32(head, 68, difatCount ? 1 : kEnd);
    put32(head, 72, difatCount);
    for (uint32_t i = 0; i < 109 && i < fatCount; ++i) put32(head, 76 + 4 * i, fatSector(i));

    dir.assign(1u << shift, 0);
    for (size_t e = 0; e < dir.size() / 128; ++e)
      for (size_t f : {68, 72, 76}) put32(dir, e * 128 + f, kNone);
    entry(0, "Root Entry", 5, kEnd, 0);
    put32(dir, 76, 1);
    entry(1, "far", 2, streamStart, streamSize);
  }

  uint32_t fatSector(uint64_t k) const { return static_cast<uint32_t>(difatCount + 1 + k); }
  uint32_t fatEntry(uint64_t s) const {
    if (s == 0) return kEnd;
    if (s <= difatCount) return kDifSect;
    if (s <= difatCount + fatCount) return kFatSect;
    const uint64_t last = static_cast<uint64_t>(streamStart) + streamSectors - 1;
    if (s >= streamStart && s < last) return static_cast<uint32_t>(s + 1);
    return s == last ? kEnd : kFree;
  }
  static uint32_t dataWord(uint64_t o) { return static_cast<uint32_t>((o >> 2) * 2654435761u); }

  uint32_t word(uint64_t o) const {
    if (o < 512) return wordOf(head, o);
    if (o < (1u << shift)) return 0;
    const uint64_t s = (o >> shift) - 1;
    const uint64_t idx = (o & ((1u << shift) - 1)) / 4;
    if (s == 0) return wordOf(dir, o & ((1u << shift) - 1));
    if (s <= difatCount) {
      if (idx == per - 1) return s < difatCount ? static_cast<uint32_t>(s + 1) : kEnd;
      const uint64_t k = 109 + (s - 1) * (per - 1) + idx;
      return k < fatCount ? fatSector(k) : kFree;
    }
    if (s <= difatCount + fatCount) return fatEntry((s - difatCount - 1) * per + idx);
    if (s >= streamStart && s < static_cast<uint64_t>(streamStart) + streamSectors) return dataWord(o);
    return 0;
  }
  uint64_t size() const { return (static_cast<uint64_t>(streamStart) + streamSectors + 1) << shift; }

  void entry(uint32_t e, const char* name, uint8_t type, uint32_t start, uint64_t bytes) {
    const size_t o = e * 128;
    size_t n = 0;
    for (; name[n]; ++n) put16(dir, o + 2 * n, static_cast<uint8_t>(name[n]));
    put16(dir, o + 64, static_cast<uint16_t>(2 * (n + 1)));
    dir[o + 66] = type;
    put32(dir, o + 116, start);
    put64(dir, o + 120, bytes);
  }

  int version = 3;
  uint32_t shift = 9, per = 128, streamStart = 0, streamSectors = 0, fatCount = 0, difatCount = 0;
  uint64_t streamSize = 0;
  std::vector<uint8_t> head, dir;
};

TEST_P(FarStream, IsReadFromItsOffsetBeyondFourGiB) {
  CompoundFile doc;
  ASSERT_EQ(openWords(doc, size(), [this](uint64_t o) { return word(o); }), CfbError::None)
      << fatCount << " FAT sectors, " << difatCount << " DIFAT sectors";
  std::vector<uint8_t> out;
  ASSERT_EQ(doc.readStream("far", out), CfbError::None);
  ASSERT_EQ(out.size(), streamSize);
  const uint64_t first = (static_cast<uint64_t>(streamStart) + 1) << shift;
  ASSERT_GT(first, 4 * kGiB);
  size_t wrong = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const uint64_t o = first + i;
    wrong += out[i] != static_cast<uint8_t>(dataWord(o & ~uint64_t{3}) >> (8 * (o & 3)));
  }
  EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(Versions, FarStream, ::testing::Values(3, 4));

// A small valid table followed by zeros up to 2 TiB: 2^32 sectors start in the file, but only the
// 128 that its one FAT sector describes can belong to a chain. The reader's memory follows the
// FAT, not the file's length (a 32-bit build cannot even size a buffer of one byte per sector).
TEST(TableSizes, AFileLongerThanItsFatTakesMemoryForItsFatOnly) {
  Builder b(3);
  std::vector<uint8_t> data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
  b.stream(0, "s", data);
  const std::vector<uint8_t> file = b.build();
  ASSERT_EQ(b.fatCount, 1u);
  CompoundFile doc;
  ASSERT_EQ(openWords(doc, 2048 * kGiB, [&](uint64_t o) { return wordOf(file, o); }), CfbError::None);
  std::vector<uint8_t> out;
  ASSERT_EQ(doc.readStream("s", out), CfbError::None);
  EXPECT_EQ(out, data);
}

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

TEST(TableSizes, ArchivePaddingThatWrapsIsRefused) {
  const std::vector<uint8_t> zip = makeZip({{"a", bytes("abcdef")}});
  std::vector<uint8_t> out;
  ASSERT_EQ(table::archiveExtract(zip.data(), zip.size(), "a", out, 2), table::ArchiveError::None);
  EXPECT_EQ(out.size(), 8u);
  // Six bytes and SIZE_MAX padding bytes would be a buffer of five.
  EXPECT_EQ(table::archiveExtract(zip.data(), zip.size(), "a", out, SIZE_MAX), table::ArchiveError::EntryTooLarge);
  EXPECT_TRUE(out.empty());
}
