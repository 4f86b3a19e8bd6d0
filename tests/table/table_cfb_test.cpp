// Compound-file reader: valid files of both versions, and each kind of damage refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "cfb_builder.h"
#include "cfb_synthetic.h"
#include "table/table_cfb.h"

using namespace cfbtest;
using table::CfbError;
using table::CompoundFile;

namespace {

// Deterministic bytes that differ per seed. The i / 251 term breaks the period of 256, so data
// read from a shifted offset does not match.
std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
  return v;
}

CfbError openBytes(CompoundFile& doc, const std::vector<uint8_t>& file) {
  return doc.open(std::make_unique<table::MemorySource>(file.data(), file.size()));
}

}  // namespace

class CfbVersions : public ::testing::TestWithParam<int> {};

// Sizes straddle the 4096-byte cutoff. 100 and 4095 go to the mini stream, 4096 and 9000 to
// regular sectors (9000 spans several), and an empty stream has no sectors at all.
TEST_P(CfbVersions, ReadsStreamsAndListsStorages) {
  Builder b(GetParam());
  int fp = b.storage(0, "Future Pinball");
  auto small = pattern(100, 1), edge = pattern(4095, 2), big = pattern(9000, 3), exact = pattern(4096, 4);
  b.stream(fp, "Table Data", small);
  b.stream(fp, "Image 2", edge);
  b.stream(fp, "Image 10", big);
  b.stream(fp, "Image 1", exact);
  b.stream(fp, "Empty", {});
  b.stream(0, "Top", pattern(70, 5));
  auto file = b.build();

  CompoundFile doc;
  ASSERT_EQ(openBytes(doc, file), CfbError::None);
  std::vector<uint8_t> out;
  struct Case { const char* path; const std::vector<uint8_t>* want; };
  std::vector<uint8_t> none;
  // The cases show that path lookup ignores case and accepts a path with or without a leading
  // slash.
  for (const Case& c : {Case{"/Future Pinball/Table Data", &small}, Case{"/Future Pinball/Image 2", &edge},
                        Case{"/future pinball/IMAGE 10", &big}, Case{"Future Pinball/Image 1", &exact},
                        Case{"/Future Pinball/Empty", &none}}) {
    ASSERT_EQ(doc.readStream(c.path, out), CfbError::None) << c.path;
    EXPECT_EQ(out, *c.want) << c.path;
  }
  EXPECT_EQ(doc.readStream("/Future Pinball/Missing", out), CfbError::NotFound);
  EXPECT_EQ(doc.readStream("/Future Pinball", out), CfbError::WrongType);
  // "Top" is a stream, so a path that continues below it is a type error rather than a missing
  // entry.
  EXPECT_EQ(doc.readStream("/Top/x", out), CfbError::WrongType);
  // The third argument caps the size at 8999 bytes, one below the 9000-byte stream.
  EXPECT_EQ(doc.readStream("/Future Pinball/Image 10", out, 8999), CfbError::SizeTooLarge);

  std::vector<std::string> names;
  ASSERT_EQ(doc.listStorage("/Future Pinball", names), CfbError::None);
  // The directory's order: shorter names first, then by upper-cased characters.
  EXPECT_EQ(names, (std::vector<std::string>{"Empty", "Image 1", "Image 2", "Image 10", "Table Data"}));
  ASSERT_EQ(doc.listStorage("/", names), CfbError::None);
  // At the root, "Top" (3 chars) sorts before "Future Pinball" (14), whatever the letters.
  EXPECT_EQ(names, (std::vector<std::string>{"Top", "Future Pinball"}));
}

// Version 3 runs with 512-byte sectors, version 4 with 4096-byte ones.
INSTANTIATE_TEST_SUITE_P(Versions, CfbVersions, ::testing::Values(3, 4));

TEST(Cfb, RefusesWhatIsNotACompoundFile) {
  CompoundFile doc;
  // 100 bytes cannot hold the 512-byte header.
  std::vector<uint8_t> shortFile(100, 0);
  EXPECT_EQ(openBytes(doc, shortFile), CfbError::NotCompoundFile);
  Builder b;
  b.stream(0, "a", pattern(10, 1));
  auto good = b.build();
  struct Patch { const char* what; size_t at; uint16_t value; CfbError want; };
  // Each patch changes one 16-bit header field of an otherwise valid version-3 file. Shift 12 is
  // valid only with version 4.
  for (const Patch& p : {Patch{"signature", 0, 0, CfbError::NotCompoundFile},
                         Patch{"major version", 26, 5, CfbError::BadHeader},
                         Patch{"shift for version", 30, 12, CfbError::BadHeader},
                         Patch{"byte order", 28, 0xFEFF, CfbError::BadHeader},
                         Patch{"mini shift", 32, 7, CfbError::BadHeader}}) {
    auto f = good;
    put16(f, p.at, p.value);
    EXPECT_EQ(openBytes(doc, f), p.want) << p.what;
    // The same doc is reused, so each refused open must leave it closed.
    EXPECT_FALSE(doc.isOpen());
  }
  EXPECT_EQ(doc.open("/nonexistent/table.fpt"), CfbError::OpenFailed);
}

// Each damage made to an otherwise valid file, and the error it must produce.
struct Damage {
  const char* what;
  int version;
  // Receives the built Builder so it can find the structure it damages by its recorded position.
  std::function<void(Builder&, std::vector<uint8_t>&)> apply;
  CfbError want;
};

class CfbDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(CfbDamage, IsRefusedWithItsError) {
  const Damage& d = GetParam();
  Builder b(d.version);
  int s = b.storage(0, "S");
  // 4196 bytes round up to 9 version-3 sectors, and 4200 bytes likewise.
  b.stream(s, "big1", pattern(4096 + 100, 1));  // 9 regular sectors in version 3
  b.stream(s, "big2", pattern(4200, 2));
  // 150 bytes take three 64-byte mini sectors; small2's 64 bytes fill exactly one.
  b.stream(s, "small", pattern(150, 3));  // 3 mini sectors
  b.stream(0, "small2", pattern(64, 4));
  auto f = b.build();
  {
    // The undamaged file must open, so any later error comes from the damage alone.
    CompoundFile intact;
    ASSERT_EQ(openBytes(intact, f), CfbError::None);
  }
  d.apply(b, f);
  // The structure is checked at open, each stream's chain when it is read: the damage must be
  // reported by one of them, before any damaged data is handed out.
  CompoundFile doc;
  CfbError e = openBytes(doc, f);
  std::vector<uint8_t> out;
  for (const char* path : {"S/big1", "S/big2", "S/small", "small2"}) {
    // Stops at the first error, whether from open or from an earlier stream.
    if (e != CfbError::None) break;
    e = doc.readStream(path, out);
  }
  EXPECT_EQ(e, d.want) << d.what;
}

namespace {
// Node indices in the fixture above.
constexpr int kS = 1, kBig1 = 2, kBig2 = 3, kSmall = 4, kSmall2 = 5;
// Reads the FAT link stored for sector s in the built file.
uint32_t fatNext(Builder& b, std::vector<uint8_t>& f, uint32_t s) { return get32(f, b.fatEntryOffset(s)); }
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Fixtures, CfbDamage,
    ::testing::Values(
        Damage{"FAT chain loops back to its start", 3,
               [](Builder& b, std::vector<uint8_t>& f) {
                 // s0 links to s1 and s1 to s2. Setting s2's link back to s0 closes a loop three
                 // sectors long.
                 uint32_t s0 = b.startSector[kBig1];
                 put32(f, b.fatEntryOffset(fatNext(b, f, fatNext(b, f, s0))), s0);
               },
               CfbError::ChainLoop},
        Damage{"FAT chain runs into another stream's chain", 3,
               [](Builder& b, std::vector<uint8_t>& f) {
                 // big1's first link jumps to big2's first sector, so two chains share sectors.
                 put32(f, b.fatEntryOffset(b.startSector[kBig1]), b.startSector[kBig2]);
               },
               CfbError::ChainCrossing},
        Damage{"FAT chain runs into a FAT sector", 3,
               [](Builder& b, std::vector<uint8_t>& f) { put32(f, b.fatEntryOffset(b.startSector[kBig1]), b.fatStart); },
               CfbError::ChainCrossing},
        Damage{"mini FAT chain loops", 3,
               [](Builder& b, std::vector<uint8_t>& f) {
                 // small's second mini sector links back to its first.
                 uint32_t m = b.startSector[kSmall];
                 put32(f, b.miniFatEntryOffset(m + 1), m);
               },
               CfbError::ChainLoop},
        Damage{"mini FAT chain crosses another", 3,
               [](Builder& b, std::vector<uint8_t>& f) {
                 // small2's only mini sector links into the middle of small's chain.
                 put32(f, b.miniFatEntryOffset(b.startSector[kSmall2]), b.startSector[kSmall] + 1);
               },
               CfbError::ChainCrossing},
        Damage{"stream starts beyond the file", 3,
               [](Builder& b, std::vector<uint8_t>& f) { put32(f, b.dirEntryOffset(b.sid[kBig2]) + 116, 100000); },
               CfbError::SectorOutOfRange},
        Damage{"FAT link beyond the file", 4,
               [](Builder& b, std::vector<uint8_t>& f) { put32(f, b.fatEntryOffset(b.startSector[kBig2]), 0xFFFFFF00u); },
               CfbError::SectorOutOfRange},
        Damage{"mini sector beyond the mini stream", 3,
               [](Builder& b, std::vector<uint8_t>& f) { put32(f, b.dirEntryOffset(b.sid[kSmall]) + 116, 5000); },
               CfbError::SectorOutOfRange},
        Damage{"FAT sector listed beyond the file", 3,
               [](Builder& b, std::vector<uint8_t>& f) { put32(f, 76, 0x7FFFFFFF); },
               CfbError::SectorOutOfRange},
        Damage{"directory entry cycles to an ancestor", 3,
               [](Builder& b, std::vector<uint8_t>& f) {
                 // The storage's tree root gets the storage itself as a sibling.
                 uint32_t root = get32(f, b.dirEntryOffset(b.sid[kS]) + 76);
                 // root is the sid read from S's child link. Pointing its left link at S means
                 // walking S's children reaches S again.
                 put32(f, b.dirEntryOffset(root) + 68, b.sid[kS]);
               },
               CfbError::DirectoryCycle},
        Damage{"directory entry is its own sibling", 4,
               [](Builder& b, std::vector<uint8_t>& f) { put32(f, b.dirEntryOffset(b.sid[kSmall]) + 72, b.sid[kSmall]); },
               CfbError::DirectoryCycle},
        Damage{"storage child is the root", 3,
               [](Builder& b, std::vector<uint8_t>& f) { put32(f, b.dirEntryOffset(b.sid[kS]) + 76, 0); },
               CfbError::DirectoryCycle},
        Damage{"sibling SID beyond the directory", 3,
               [](Builder& b, std::vector<uint8_t>& f) { put32(f, b.dirEntryOffset(b.sid[kSmall]) + 68, 90000); },
               CfbError::DirectoryInvalid},
        Damage{"root entry is not a root", 3,
               [](Builder& b, std::vector<uint8_t>& f) { f[b.dirEntryOffset(0) + 66] = 1; },
               CfbError::DirectoryInvalid},
        Damage{"stream size beyond its chain", 3,
               [](Builder& b, std::vector<uint8_t>& f) { put64(f, b.dirEntryOffset(b.sid[kBig1]) + 120, 10 * 512 + 1); },
               CfbError::ChainTooShort},
        Damage{"mini stream size beyond its chain", 3,
               [](Builder& b, std::vector<uint8_t>& f) { put64(f, b.dirEntryOffset(b.sid[kSmall2]) + 120, 2000); },
               CfbError::ChainTooShort},
        Damage{"stream size beyond the file", 3,
               [](Builder& b, std::vector<uint8_t>& f) { put64(f, b.dirEntryOffset(b.sid[kBig1]) + 120, 0xFFFFFF00u); },
               CfbError::SizeTooLarge},
        Damage{"64-bit stream size that overflows products", 4,
               [](Builder& b, std::vector<uint8_t>& f) {
                 // Near 2^64, so multiplying it by a sector size or adding to it would wrap in 64
                 // bits.
                 put64(f, b.dirEntryOffset(b.sid[kBig1]) + 120, 0xFFFFFFFFFFFFF000ull);
               },
               CfbError::SizeTooLarge},
        Damage{"root (mini stream) size beyond the file", 3,
               [](Builder& b, std::vector<uint8_t>& f) { put64(f, b.dirEntryOffset(0) + 120, 0x80000000u); },
               CfbError::SizeTooLarge},
        Damage{"FAT sector count whose byte size overflows 32 bits", 3,
               [](Builder& b, std::vector<uint8_t>& f) { put32(f, 44, 0x00800001u); },
               CfbError::BadHeader},
        Damage{"more FAT sectors declared than listed, no DIFAT", 3,
               [](Builder& b, std::vector<uint8_t>& f) {
                 // The file grows to 120 sectors so that 110 FAT sectors would fit. The header
                 // lists only 109 and has no DIFAT start.
                 f.resize(b.sectorOffset(120), 0);  // room for the declared count
                 put32(f, 44, 110);
               },
               CfbError::DifatOverrun},
        Damage{"DIFAT chain loops", 3,
               [](Builder& b, std::vector<uint8_t>& f) {
                 f.resize(b.sectorOffset(240), 0);
                 // 110 + 127 FAT sectors need 128 beyond the header's list, more than one DIFAT
                 // sector holds. Sector 125's 127 slots hold kFree and its last word (offset 508)
                 // links back to 125, so the chain never ends.
                 uint32_t d = 125;  // a spare sector: FAT entries free, then a link to itself
                 for (uint32_t i = 0; i < 127; ++i) put32(f, b.sectorOffset(d) + 4 * i, 0xFFFFFFFFu);
                 put32(f, b.sectorOffset(d) + 508, d);
                 put32(f, 44, 110 + 127);
                 put32(f, 68, d);
                 put32(f, 72, 10);
               },
               CfbError::DifatOverrun},
        Damage{"DIFAT chain runs past its declared count", 3,
               [](Builder& b, std::vector<uint8_t>& f) {
                 // Sectors 300 and 301 each hold 127 kFree slots and link onward (300 to 301, 301
                 // to 302). The header declares 309 FAT sectors, 200 of them listed through DIFAT,
                 // but only one DIFAT sector.
                 f.resize(b.sectorOffset(400), 0);
                 for (uint32_t d : {300u, 301u}) {
                   for (uint32_t i = 0; i < 127; ++i) put32(f, b.sectorOffset(d) + 4 * i, 0xFFFFFFFFu);
                   put32(f, b.sectorOffset(d) + 508, d + 1);
                 }
                 put32(f, 44, 109 + 200);
                 put32(f, 68, 300);
                 put32(f, 72, 1);
               },
               CfbError::DifatOverrun}),
    [](const ::testing::TestParamInfo<Damage>& info) { return "case" + std::to_string(info.index); });

TEST(Cfb, RefusesASiblingTreeDeeperThanTheLimit) {
  // A storage whose children form one long list: deeper than any balanced tree of a real file.
  Builder b;
  // Every name has 7 chars, so sorting follows the digits. The children form one right-linked list
  // longer than kCfbMaxTreeDepth.
  b.degenerateTrees = true;
  int s = b.storage(0, "Deep");
  for (uint32_t i = 0; i < table::kCfbMaxTreeDepth + 10; ++i) b.stream(s, "n" + std::to_string(100000 + i), {});
  auto f = b.build();
  CompoundFile doc;
  EXPECT_EQ(openBytes(doc, f), CfbError::DirectoryTooDeep);

  // The same shape within the limit is a valid (if unusual) file.
  Builder ok;
  ok.degenerateTrees = true;
  int s2 = ok.storage(0, "Deep");
  // The test expects a 300-long list to fit within kCfbMaxTreeDepth.
  for (int i = 0; i < 300; ++i) ok.stream(s2, "n" + std::to_string(100000 + i), {});
  auto f2 = ok.build();
  ASSERT_EQ(openBytes(doc, f2), CfbError::None);
  std::vector<std::string> names;
  ASSERT_EQ(doc.listStorage("Deep", names), CfbError::None);
  EXPECT_EQ(names.size(), 300u);
  // Listing follows the sorted sibling order, so the smallest name comes first.
  EXPECT_EQ(names.front(), "n100000");
}

TEST(Cfb, RefusesStoragesNestedBeyondTheLimit) {
  Builder b;
  int parent = 0;
  // Each storage is nested in the previous one, one level deeper than kCfbMaxStorageDepth.
  for (uint32_t i = 0; i < table::kCfbMaxStorageDepth + 1; ++i) parent = b.storage(parent, "d");
  auto f = b.build();
  CompoundFile doc;
  EXPECT_EQ(openBytes(doc, f), CfbError::DirectoryTooDeep);
}

TEST(Cfb, VersionThreeIgnoresTheHighHalfOfStreamSizes) {
  Builder b(3);
  auto data = pattern(5000, 9);
  int n = b.stream(0, "s", data);
  auto f = b.build();
  // Offset 124 is the high half of the 64-bit size. The test expects version 3 to read only the
  // low half, 5000.
  put32(f, b.dirEntryOffset(b.sid[n]) + 124, 0xDEADBEEF);
  CompoundFile doc;
  ASSERT_EQ(openBytes(doc, f), CfbError::None);
  std::vector<uint8_t> out;
  ASSERT_EQ(doc.readStream("s", out), CfbError::None);
  EXPECT_EQ(out, data);
}

// --- sizes ---
// Sizes taken from a table file, checked in 64 bits. The module is 32-bit: there a product of two
// counts from a header wraps long before a 64-bit build would notice. The files here are computed
// as they are read, many gigabytes large, and never written anywhere; these tests run in both builds.

namespace {

// The largest files built here exceed 32-bit offsets, so sizes are kept in uint64_t.
constexpr uint64_t kGiB = 1ull << 30;
// The FAT marker for sectors that hold the DIFAT.
constexpr uint32_t kDifSect = 0xFFFFFFFCu;

// The WordSource computes each word on demand, so size can describe gigabytes without any storage.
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
    // A DIFAT sector holds per - 1 FAT-sector numbers, its last word being the link to the next.
    // That is 127 in version 3 and 1023 in version 4.
    const uint64_t perDifat = (1u << shift) / 4 - 1;
    const uint64_t numDifat = c.numFat / perDifat + 1;
    std::vector<uint8_t> h = emptyHeader(c.version);
    put32(h, 44, static_cast<uint32_t>(c.numFat));
    // The DIFAT starts at sector 200, and the header lists FAT sectors 1 to 109.
    put32(h, 68, 200);
    put32(h, 72, static_cast<uint32_t>(numDifat));
    for (uint32_t i = 0; i < 109; ++i) put32(h, 76 + 4 * i, 1 + i);
    // Room for every declared FAT and DIFAT sector plus 300 spare. The first version-4 case claims
    // 2^22 + 2^12 + 300 sectors of 4096 bytes, about 16 GiB.
    const uint64_t size = (c.numFat + numDifat + 300) << shift;
    CompoundFile doc;
    EXPECT_EQ(openWords(doc, size,
                        [&](uint64_t o) {
                          // Past the header and the rest of its slot, every word of sector s is s
                          // + 1. In version 3, offset 1024 is sector 1 and reads 2, so every DIFAT
                          // and FAT entry points one sector further on.
                          if (o < 512) return wordOf(h, o);
                          // The 2^22 + 1 case gives 2^32 + 1024 entries, which a 32-bit product
                          // would wrap to 1024.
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
    // The first sector whose byte offset lies past 4 GiB, plus margin. In version 3 that is 2^23 +
    // 8, at byte (2^23 + 9) * 512.
    streamStart = static_cast<uint32_t>((4 * kGiB) >> shift) + 8;
    streamSectors = version == 4 ? 2 : 12;
    // 100 bytes short of whole sectors, so the last sector is partly read. 6044 and 8092 bytes are
    // both above the mini stream cutoff.
    streamSize = (static_cast<uint64_t>(streamSectors) << shift) - 100;
    const uint64_t sectors = static_cast<uint64_t>(streamStart) + streamSectors;
    // A FAT entry for every sector up to the stream's end. Version 3 needs 8388628 / 128, rounded
    // up to 65537 FAT sectors, and version 4 needs 1025.
    fatCount = static_cast<uint32_t>((sectors + per - 1) / per);
    // FAT sectors beyond the header's 109, divided by per - 1 and rounded up. Version 3 gets 516
    // DIFAT sectors (65428 / 127), version 4 gets 1.
    difatCount = fatCount > 109 ? (fatCount - 109 + per - 2) / (per - 1) : 0;

    head = emptyHeader(version);
    // Version 4 declares one directory sector; the DIFAT, if any, starts at sector 1.
    put32(head, 40, version == 4 ? 1 : 0);
    put32(head, 44, fatCount);
    put32(head, 48, 0);
    put32(head, 68, difatCount ? 1 : kEnd);
    put32(head, 72, difatCount);
    for (uint32_t i = 0; i < 109 && i < fatCount; ++i) put32(head, 76 + 4 * i, fatSector(i));

    // A single directory sector, with every link first set to kNone.
    dir.assign(1u << shift, 0);
    for (size_t e = 0; e < dir.size() / 128; ++e)
      for (size_t f : {68, 72, 76}) put32(dir, e * 128 + f, kNone);
    entry(0, "Root Entry", 5, kEnd, 0);
    // The root's child link names entry 1, the only stream. The root has no mini stream, so its
    // start is kEnd and its size 0.
    put32(dir, 76, 1);
    entry(1, "far", 2, streamStart, streamSize);
  }

  // Sector 0 is the directory and 1 to difatCount the DIFAT, so FAT sector k follows them.
  uint32_t fatSector(uint64_t k) const { return static_cast<uint32_t>(difatCount + 1 + k); }
  // Value of FAT entry s for this layout. The directory ends its chain at once, DIFAT and FAT
  // sectors carry their markers, and the stream links s to s + 1 up to its last sector. Every
  // other sector is free.
  uint32_t fatEntry(uint64_t s) const {
    if (s == 0) return kEnd;
    if (s <= difatCount) return kDifSect;
    if (s <= difatCount + fatCount) return kFatSect;
    const uint64_t last = static_cast<uint64_t>(streamStart) + streamSectors - 1;
    if (s >= streamStart && s < last) return static_cast<uint32_t>(s + 1);
    return s == last ? kEnd : kFree;
  }
  // A multiplicative hash of the word index, so a byte read from the wrong offset almost surely
  // differs.
  static uint32_t dataWord(uint64_t o) { return static_cast<uint32_t>((o >> 2) * 2654435761u); }

  uint32_t word(uint64_t o) const {
    if (o < 512) return wordOf(head, o);
    if (o < (1u << shift)) return 0;
    // s is the sector number after the header slot, and idx is the word within that sector.
    const uint64_t s = (o >> shift) - 1;
    const uint64_t idx = (o & ((1u << shift) - 1)) / 4;
    if (s == 0) return wordOf(dir, o & ((1u << shift) - 1));
    if (s <= difatCount) {
      // The last word links to the next DIFAT sector, or ends the chain.
      if (idx == per - 1) return s < difatCount ? static_cast<uint32_t>(s + 1) : kEnd;
      // DIFAT sector s continues the header's list. In version 3, sector 1 word 0 is FAT sector
      // number 109.
      const uint64_t k = 109 + (s - 1) * (per - 1) + idx;
      return k < fatCount ? fatSector(k) : kFree;
    }
    // FAT sector j (s - difatCount - 1) holds the entries for sectors j * per onward.
    if (s <= difatCount + fatCount) return fatEntry((s - difatCount - 1) * per + idx);
    if (s >= streamStart && s < static_cast<uint64_t>(streamStart) + streamSectors) return dataWord(o);
    return 0;
  }
  // The header slot plus every sector through the stream's last.
  uint64_t size() const { return (static_cast<uint64_t>(streamStart) + streamSectors + 1) << shift; }

  // Names are written as zero-extended 16-bit units, as Builder does, with the length counting a
  // terminator.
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
  // The stream's first byte, past the header slot.
  const uint64_t first = (static_cast<uint64_t>(streamStart) + 1) << shift;
  ASSERT_GT(first, 4 * kGiB);
  size_t wrong = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const uint64_t o = first + i;
    // Expected byte: take the word at the aligned offset, then its byte at the offset's position
    // in it.
    wrong += out[i] != static_cast<uint8_t>(dataWord(o & ~uint64_t{3}) >> (8 * (o & 3)));
  }
  EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(Versions, FarStream, ::testing::Values(3, 4));

// A small valid table followed by zeros up to 2 TiB: 2^32 sectors start in the file, but only the
// 128 that its one FAT sector describes can belong to a chain. The reader's memory follows the
// FAT, not the file's length (a 32-bit build cannot even size a buffer of one byte per sector).
TEST(TableSizes, AFileLongerThanItsFatTakesMemoryForItsFatOnly) {
  // A 5000-byte stream needs 10 sectors, which with the directory fits one FAT sector of 128
  // entries.
  Builder b(3);
  std::vector<uint8_t> data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
  b.stream(0, "s", data);
  const std::vector<uint8_t> file = b.build();
  ASSERT_EQ(b.fatCount, 1u);
  CompoundFile doc;
  // wordOf returns zeros past the built image, so the claimed 2048 GiB (2^32 sectors of 512 bytes)
  // are all zero.
  ASSERT_EQ(openWords(doc, 2048 * kGiB, [&](uint64_t o) { return wordOf(file, o); }), CfbError::None);
  std::vector<uint8_t> out;
  ASSERT_EQ(doc.readStream("s", out), CfbError::None);
  EXPECT_EQ(out, data);
}
