// Compound-file reader: valid files of both versions, and each kind of damage refused.
#include <gtest/gtest.h>

#include <functional>

#include "cfb_builder.h"
#include "table/table_cfb.h"

using namespace cfbtest;
using table::CfbError;
using table::CompoundFile;

namespace {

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
  for (const Case& c : {Case{"/Future Pinball/Table Data", &small}, Case{"/Future Pinball/Image 2", &edge},
                        Case{"/future pinball/IMAGE 10", &big}, Case{"Future Pinball/Image 1", &exact},
                        Case{"/Future Pinball/Empty", &none}}) {
    ASSERT_EQ(doc.readStream(c.path, out), CfbError::None) << c.path;
    EXPECT_EQ(out, *c.want) << c.path;
  }
  EXPECT_EQ(doc.readStream("/Future Pinball/Missing", out), CfbError::NotFound);
  EXPECT_EQ(doc.readStream("/Future Pinball", out), CfbError::WrongType);
  EXPECT_EQ(doc.readStream("/Top/x", out), CfbError::WrongType);
  EXPECT_EQ(doc.readStream("/Future Pinball/Image 10", out, 8999), CfbError::SizeTooLarge);

  std::vector<std::string> names;
  ASSERT_EQ(doc.listStorage("/Future Pinball", names), CfbError::None);
  // The directory's order: shorter names first, then by upper-cased characters.
  EXPECT_EQ(names, (std::vector<std::string>{"Empty", "Image 1", "Image 2", "Image 10", "Table Data"}));
  ASSERT_EQ(doc.listStorage("/", names), CfbError::None);
  EXPECT_EQ(names, (std::vector<std::string>{"Top", "Future Pinball"}));
}

INSTANTIATE_TEST_SUITE_P(Versions, CfbVersions, ::testing::Values(3, 4));

TEST(Cfb, RefusesWhatIsNotACompoundFile) {
  CompoundFile doc;
  std::vector<uint8_t> shortFile(100, 0);
  EXPECT_EQ(openBytes(doc, shortFile), CfbError::NotCompoundFile);
  Builder b;
  b.stream(0, "a", pattern(10, 1));
  auto good = b.build();
  struct Patch { const char* what; size_t at; uint16_t value; CfbError want; };
  for (const Patch& p : {Patch{"signature", 0, 0, CfbError::NotCompoundFile},
                         Patch{"major version", 26, 5, CfbError::BadHeader},
                         Patch{"shift for version", 30, 12, CfbError::BadHeader},
                         Patch{"byte order", 28, 0xFEFF, CfbError::BadHeader},
                         Patch{"mini shift", 32, 7, CfbError::BadHeader}}) {
    auto f = good;
    put16(f, p.at, p.value);
    EXPECT_EQ(openBytes(doc, f), p.want) << p.what;
    EXPECT_FALSE(doc.isOpen());
  }
  EXPECT_EQ(doc.open("/nonexistent/table.fpt"), CfbError::OpenFailed);
}

// Each damage made to an otherwise valid file, and the error it must produce.
struct Damage {
  const char* what;
  int version;
  std::function<void(Builder&, std::vector<uint8_t>&)> apply;
  CfbError want;
};

class CfbDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(CfbDamage, IsRefusedWithItsError) {
  const Damage& d = GetParam();
  Builder b(d.version);
  int s = b.storage(0, "S");
  b.stream(s, "big1", pattern(4096 + 100, 1));  // 9 regular sectors in version 3
  b.stream(s, "big2", pattern(4200, 2));
  b.stream(s, "small", pattern(150, 3));  // 3 mini sectors
  b.stream(0, "small2", pattern(64, 4));
  auto f = b.build();
  {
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
    if (e != CfbError::None) break;
    e = doc.readStream(path, out);
  }
  EXPECT_EQ(e, d.want) << d.what;
}

namespace {
// Node indices in the fixture above.
constexpr int kS = 1, kBig1 = 2, kBig2 = 3, kSmall = 4, kSmall2 = 5;
uint32_t fatNext(Builder& b, std::vector<uint8_t>& f, uint32_t s) { return get32(f, b.fatEntryOffset(s)); }
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Fixtures, CfbDamage,
    ::testing::Values(
        Damage{"FAT chain loops back to its start", 3,
               [](Builder& b, std::vector<uint8_t>& f) {
                 uint32_t s0 = b.startSector[kBig1];
                 put32(f, b.fatEntryOffset(fatNext(b, f, fatNext(b, f, s0))), s0);
               },
               CfbError::ChainLoop},
        Damage{"FAT chain runs into another stream's chain", 3,
               [](Builder& b, std::vector<uint8_t>& f) {
                 put32(f, b.fatEntryOffset(b.startSector[kBig1]), b.startSector[kBig2]);
               },
               CfbError::ChainCrossing},
        Damage{"FAT chain runs into a FAT sector", 3,
               [](Builder& b, std::vector<uint8_t>& f) { put32(f, b.fatEntryOffset(b.startSector[kBig1]), b.fatStart); },
               CfbError::ChainCrossing},
        Damage{"mini FAT chain loops", 3,
               [](Builder& b, std::vector<uint8_t>& f) {
                 uint32_t m = b.startSector[kSmall];
                 put32(f, b.miniFatEntryOffset(m + 1), m);
               },
               CfbError::ChainLoop},
        Damage{"mini FAT chain crosses another", 3,
               [](Builder& b, std::vector<uint8_t>& f) {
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
                 f.resize(b.sectorOffset(120), 0);  // room for the declared count
                 put32(f, 44, 110);
               },
               CfbError::DifatOverrun},
        Damage{"DIFAT chain loops", 3,
               [](Builder& b, std::vector<uint8_t>& f) {
                 f.resize(b.sectorOffset(240), 0);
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
  for (int i = 0; i < 300; ++i) ok.stream(s2, "n" + std::to_string(100000 + i), {});
  auto f2 = ok.build();
  ASSERT_EQ(openBytes(doc, f2), CfbError::None);
  std::vector<std::string> names;
  ASSERT_EQ(doc.listStorage("Deep", names), CfbError::None);
  EXPECT_EQ(names.size(), 300u);
  EXPECT_EQ(names.front(), "n100000");
}

TEST(Cfb, RefusesStoragesNestedBeyondTheLimit) {
  Builder b;
  int parent = 0;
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
  put32(f, b.dirEntryOffset(b.sid[n]) + 124, 0xDEADBEEF);
  CompoundFile doc;
  ASSERT_EQ(openBytes(doc, f), CfbError::None);
  std::vector<uint8_t> out;
  ASSERT_EQ(doc.readStream("s", out), CfbError::None);
  EXPECT_EQ(out, data);
}
