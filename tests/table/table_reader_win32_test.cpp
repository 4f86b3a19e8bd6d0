// Tables written by the system's structured storage (through the generator) read back by our
// reader, in the Windows build.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

#include "make_table_writer.h"
#include "table/table_data.h"
#include "table/table_reader.h"

namespace {

std::string tempPath(const char* name) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + name;
}

std::vector<std::string> g_script;
void animationConsumer(const char* text, size_t n) { g_script.emplace_back(text, n); }

struct Seen {
  std::vector<std::string> names;
  std::vector<std::vector<uint8_t>> bytes;
  std::vector<std::vector<uint8_t>> archives;
};
void collect(void* user, const table::TableImage& img) {
  auto& s = *static_cast<Seen*>(user);
  s.names.push_back(img.name);
  s.bytes.emplace_back(img.bytes, img.bytes + img.size);
  s.archives.emplace_back(img.archive ? std::vector<uint8_t>(img.archive, img.archive + img.archiveSize)
                                      : std::vector<uint8_t>{});
}

}  // namespace

class GeneratedTable : public ::testing::TestWithParam<bool> {};

TEST_P(GeneratedTable, ReadsBackEverything) {
  maketable::TableSpec layout = maketable::sampleTable();
  layout.compressTableData = GetParam();
  std::string path = tempPath(GetParam() ? "ZaxGenerated.Lzo.fpt" : "ZaxGenerated.fpt");
  ASSERT_EQ(maketable::writeTable(layout, path), "");

  g_script.clear();
  table::setScriptConsumer(table::kScriptAnimationSequences, animationConsumer);
  table::ReadTableFile(path.c_str());
  table::setScriptConsumer(table::kScriptAnimationSequences, nullptr);
  EXPECT_EQ(table::lastReadStatus().cfb, table::CfbError::None) << table::cfbErrorText(table::lastReadStatus().cfb);

  const table::TableValues& v = table::tableValues();
  EXPECT_EQ(v.width, layout.width);
  EXPECT_EQ(v.length, layout.length);
  EXPECT_EQ(v.glassB, layout.glassB);
  EXPECT_EQ(v.glassA, layout.glassA);
  EXPECT_DOUBLE_EQ(v.fifth, layout.fifth);
  EXPECT_EQ(v.backboxWidth, layout.backboxWidth);
  EXPECT_EQ(v.backboxHeight, layout.backboxHeight);
  ASSERT_EQ(g_script, std::vector<std::string>{layout.script});
  EXPECT_EQ(table::tableName(), GetParam() ? "ZaxGenerated.Lzo" : "ZaxGenerated");
  EXPECT_EQ(table::scriptPhysicsXml(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<document>\r\n  <ball mass=\"1.0\" friction=\"0.15\"/>\r\n"
            "  <flipper strength=\"1.2\"/>\r\n</document>\r\n");

  Seen seen;
  table::ImageScanResult r = table::ScanTableImages(collect, &seen);
  EXPECT_EQ(r.cfb, table::CfbError::None);
  ASSERT_EQ(seen.names, (std::vector<std::string>{"Wood-ColorMap", "Wood-NormalMap", "Bumper"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(seen.bytes[i], layout.images[i].bytes) << i;
  EXPECT_TRUE(seen.archives[0].empty());
  ASSERT_FALSE(seen.archives[2].empty());
  EXPECT_EQ(std::vector<uint8_t>(layout.images[2].bytes.begin() + 23, layout.images[2].bytes.end()), seen.archives[2]);
  DeleteFileA(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(TableDataStream, GeneratedTable, ::testing::Values(false, true));

TEST(GeneratedTable, ManyImagesInRegularSectors) {
  maketable::TableSpec layout = maketable::bigTable(40, 20000);
  std::string path = tempPath("ZaxGeneratedBig.fpt");
  ASSERT_EQ(maketable::writeTable(layout, path), "");
  table::ReadTableFile(path.c_str());
  EXPECT_EQ(table::lastReadStatus().cfb, table::CfbError::None);
  Seen seen;
  table::ImageScanResult r = table::ScanTableImages(collect, &seen);
  EXPECT_EQ(r.images, 40u);
  EXPECT_EQ(r.failed, 0u);
  ASSERT_EQ(seen.names.size(), 40u);
  // Directory order: "Image 1".."Image 9" before "Image 10".
  EXPECT_EQ(seen.names[0], "Picture1");
  EXPECT_EQ(seen.names[9], "Picture10");
  EXPECT_EQ(seen.bytes[9], layout.images[9].bytes);
  DeleteFileA(path.c_str());
}
