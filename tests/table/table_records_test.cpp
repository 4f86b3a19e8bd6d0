// The record sequences inside a table's streams, walked on their bytes: where a walk ends, tags
// relative to the first record's, the table data's values and script, and an image stream's name,
// image and model archive. Runs in both builds: the lengths are checked where sizes are 32 bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/table_records.h"
#include "test_helpers.h"

using namespace cfbtest;

namespace {

struct Walked {
  std::vector<uint32_t> relative;
  bool truncated;
};
Walked walk(const std::vector<uint8_t>& s) {
  Walked w;
  table::RecordWalker walker(s.data(), s.size());
  table::TableRecord r;
  while (walker.next(r)) w.relative.push_back(r.relative);
  w.truncated = walker.truncated();
  return w;
}

TEST(TableRecords, WalkEndsAtTheFirstRecordThatDoesNotFit) {
  std::vector<uint8_t> two;
  record(two, 0xFFFFFFF0u, i32(1));
  record(two, 0x10, i32(2));
  auto withTail = [&](std::vector<uint8_t> tail) {
    std::vector<uint8_t> s = two;
    s.insert(s.end(), tail.begin(), tail.end());
    return s;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    size_t records;
    bool truncated;
  } cases[] = {
      {"empty", {}, 0, false},
      {"two whole records", two, 2, false},
      {"seven bytes after them", withTail({4, 0, 0, 0, 1, 2, 3}), 2, true},
      {"length too short for a tag", withTail({3, 0, 0, 0, 1, 2, 3, 4}), 2, true},
      {"length past the end", withTail({9, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}), 2, true},
      {"length that wraps", withTail({0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}), 2, true},
      {"a record of its tag alone", withTail({4, 0, 0, 0, 1, 2, 3, 4}), 3, false},
  };
  for (const Case& c : cases) {
    const Walked w = walk(c.stream);
    EXPECT_EQ(w.relative.size(), c.records) << c.name;
    EXPECT_EQ(w.truncated, c.truncated) << c.name;
  }
  // The first record keeps its own tag; later ones count from it, across the wrap.
  EXPECT_EQ(walk(two).relative, (std::vector<uint32_t>{0xFFFFFFF0u, 0x20}));
}

std::vector<std::string> g_scripts;
void collect(void*, const char* text, size_t n) { g_scripts.emplace_back(text, n); }

TEST(TableRecords, TableDataGivesItsValuesAndEveryScriptThatDecodes) {
  std::vector<uint8_t> s;
  record(s, 0x100, i32(520));
  record(s, 0x101, {1, 2});  // too short for a value: the default stays
  record(s, 0x102, i32(40));
  std::vector<uint8_t> damaged = scriptData("text that is long enough to compress");
  put32(damaged, 0, 0x40000000);
  record(s, table::kTagScript, damaged);
  record(s, 0x100 + table::kTagBackboxWidth, i32(800));
  record(s, table::kTagScript, scriptData(std::string("Dim x\0after", 11)));
  table::TableValues v;
  g_scripts.clear();
  const table::TableDataResult r = table::walkTableData(s.data(), s.size(), v, collect, nullptr);
  EXPECT_EQ(r.records, 6u);
  EXPECT_FALSE(r.truncated);
  EXPECT_EQ(v.width, 520);
  EXPECT_EQ(v.length, 1000);
  EXPECT_EQ(v.glassB, 40);
  EXPECT_EQ(v.backboxWidth, 800);
  EXPECT_EQ(r.scripts, 1u);
  EXPECT_NE(r.scriptError, table::LzoError::None);
  EXPECT_EQ(g_scripts, std::vector<std::string>{"Dim x"});  // up to its first NUL
}

// Record 1 (base tag), record 2 (name), records 3-10, record 11 (the image).
std::vector<uint8_t> imageStream(const std::string& name, uint32_t nameLength, const std::vector<uint8_t>& image,
                                 uint32_t dataTag = table::kTagImageData) {
  std::vector<uint8_t> r;
  record(r, 0x1234, i32(1));
  std::vector<uint8_t> nm = i32(static_cast<int32_t>(nameLength));
  nm.insert(nm.end(), name.begin(), name.end());
  record(r, 0x1234 + 7, nm);
  for (int i = 2; i < 10; ++i) record(r, 0x1234 + 100 + i, i32(i));
  record(r, 0x1234 + dataTag, image);
  return r;
}

TEST(TableRecords, ImageStreamGivesItsNameImageAndModelArchive) {
  std::vector<uint8_t> picture(100);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> withArchive = picture;
  put32(withArchive, 23, 0x04034B50);
  std::vector<uint8_t> small(40, 0);
  put32(small, 23, 0x04034B50);
  std::vector<uint8_t> damaged = zlzo(picture);
  for (size_t i = 9; i < damaged.size(); ++i) damaged[i] = 0xFF;
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    std::string name;
    bool image;
    size_t archiveSize;
    table::LzoError error;
  } cases[] = {
      {"stored", imageStream("Wood", 4, picture), "Wood", true, 0, table::LzoError::None},
      {"compressed", imageStream("Wood", 4, zlzo(picture)), "Wood", true, 0, table::LzoError::None},
      {"name longer than its record", imageStream("Wood", 99, picture), "Wood", true, 0, table::LzoError::None},
      {"archive at byte 23", imageStream("M", 1, withArchive), "M", true, 100 - 23, table::LzoError::None},
      {"40 bytes hold no archive", imageStream("T", 1, small), "T", true, 0, table::LzoError::None},
      {"record 11 of another tag", imageStream("X", 1, picture, 0x55), "X", false, 0, table::LzoError::None},
      {"damaged compression", imageStream("D", 1, damaged), "D", false, 0, table::LzoError::Corrupt},
  };
  for (const Case& c : cases) {
    table::TableImage img;
    table::parseImageStream(c.stream.data(), c.stream.size(), img);
    EXPECT_EQ(img.name, c.name) << c.what;
    EXPECT_EQ(img.hasImage, c.image) << c.what;
    EXPECT_EQ(img.archiveSize, c.archiveSize) << c.what;
    EXPECT_EQ(img.error, c.error) << c.what;
    if (c.image && c.archiveSize == 0 && c.name == "Wood") {
      EXPECT_EQ(std::vector<uint8_t>(img.bytes, img.bytes + img.size), picture) << c.what;
    }
  }
}

}  // namespace
