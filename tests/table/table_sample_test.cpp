// The bundled sample table (written by the system's structured storage through make_table).
#include <gtest/gtest.h>

#include "platform/platform_process.h"
#include "table/table_data.h"
#include "table/table_reader.h"

namespace {
struct Seen {
  std::vector<std::string> names;
  size_t archiveSize = 0;
};
void collect(void* user, const table::TableImage& img) {
  auto& s = *static_cast<Seen*>(user);
  s.names.push_back(img.name);
  if (img.archive) s.archiveSize = img.archiveSize;
}
}  // namespace

TEST(SampleTable, ReadsTheBundledTable) {
  platform::setNativeCommandLine("host.exe");
  std::string path = ZAX_TEST_DATA "/tables/sample.fpt";
  table::ReadTableFile(path.c_str());
  ASSERT_EQ(table::lastReadStatus().cfb, table::CfbError::None);
  const table::TableValues& v = table::tableValues();
  EXPECT_EQ(v.width, 520);
  EXPECT_EQ(v.length, 1100);
  EXPECT_EQ(v.backboxWidth, 800);
  EXPECT_EQ(v.backboxHeight, 600);
  EXPECT_NE(table::tableScript().find("'[ZAX] !texture = Playfield\r\n"), std::string::npos);
  EXPECT_NE(table::tableScript().find("'=============  ZAX::AnimSeq - seq  ==========="), std::string::npos);
  EXPECT_EQ(table::scriptPhysicsXml().rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<document>\r\n", 0), 0u);
  EXPECT_EQ(table::tableName(), "sample");

  Seen seen;
  table::ImageScanResult r = table::ScanTableImages(collect, &seen);
  EXPECT_EQ(r.archives, 1u);
  EXPECT_EQ(seen.names, (std::vector<std::string>{"Wood-ColorMap", "Wood-NormalMap", "Bumper"}));
  EXPECT_GT(seen.archiveSize, 100u);
}
