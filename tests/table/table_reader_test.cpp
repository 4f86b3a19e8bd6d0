// Table file reader: streams, records, the script hand-off, names and the image scan.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/platform_process.h"
#include "support/temp_folder.h"
#include "table/table_data.h"
#include "table/table_reader.h"
#include "test_helpers.h"

using namespace cfbtest;
namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& p, const std::vector<uint8_t>& data) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A table file whose "Table Data" stream holds records.
fs::path writeTable(const fs::path& dir, const char* name, const std::vector<uint8_t>& tableData,
                    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& extra = {}) {
  Builder b;
  int fp = b.storage(0, "Future Pinball");
  b.stream(fp, "Table Data", tableData);
  for (const auto& e : extra) b.stream(fp, e.first, e.second);
  fs::path p = dir / name;
  writeFile(p, b.build());
  return p;
}

std::vector<uint8_t> float32(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  std::vector<uint8_t> b(4);
  put32(b, 0, bits);
  return b;
}

// Five positional records, then BW and BH selectors relative to t0, then optionally the script.
std::vector<uint8_t> tableRecords(uint32_t t0, const char* script = nullptr, int32_t bw = 800, int32_t bh = 600) {
  std::vector<uint8_t> r;
  record(r, t0, i32(520));
  record(r, t0 + 1, i32(1100));
  record(r, t0 + 2, i32(40));
  record(r, t0 + 3, i32(120));
  record(r, t0 + 4, float32(2.5f));
  record(r, t0 + 0xFAF21012u, i32(bw));
  record(r, t0 + 0xFF011012u, i32(bh));
  if (script) record(r, table::kTagScript, scriptData(script));
  return r;
}

std::vector<std::string> g_calls;
void animationConsumer(const char* text, size_t n) { g_calls.push_back("anim:" + std::string(text, n)); }
void materialConsumer(const char* text, size_t n) { g_calls.push_back("material:" + std::string(text, n)); }

class TableReader : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::makeTempDir("zax-table-");
    ASSERT_FALSE(dir.empty());
    platform::setNativeModuleFolder((dir / "module").string());
    platform::setNativeCommandLine("host.exe");
    g_calls.clear();
  }
  void TearDown() override {
    table::setScriptConsumer(table::kScriptAnimationSequences, nullptr);
    table::setScriptConsumer(table::kScriptMaterialDefinitions, nullptr);
  }
  fs::path dir;
};

}  // namespace

TEST(TableStream, LzoStreamStep) {
  std::vector<uint8_t> text = bytes(std::string(5000, 'a') + "end");
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    table::LzoError want;
    std::vector<uint8_t> result;
  };
  std::vector<uint8_t> zeroSize = bytes("zLZO");
  zeroSize.resize(8, 0);
  std::vector<uint8_t> zeroWithData = zeroSize;
  zeroWithData.insert(zeroWithData.end(), {1, 2, 3});
  std::vector<uint8_t> tooBig = zlzo(text);
  put32(tooBig, 4, 0x7FFFFFFF);
  std::vector<uint8_t> implausible = zlzo(text);
  put32(implausible, 4, static_cast<uint32_t>((implausible.size() - 8) * 255 + 1));
  std::vector<uint8_t> corrupt = zlzo(text);
  for (size_t i = 9; i < corrupt.size(); ++i) corrupt[i] = 0xFF;
  std::vector<uint8_t> shortData = zlzo(text);
  put32(shortData, 4, 100);  // the declared size is the output capacity
  for (const Case& c : {Case{"declared size 0", zeroSize, table::LzoError::None, {}},
                        Case{"declared size 0 with data", zeroWithData, table::LzoError::None, {}},
                        Case{"compressed", zlzo(text), table::LzoError::None, text},
                        Case{"stored", bytes("plain data"), table::LzoError::None, bytes("plain data")},
                        Case{"header cut", bytes("zLZO\x01"), table::LzoError::Truncated, {}},
                        Case{"size above the cap", tooBig, table::LzoError::SizeTooLarge, {}},
                        Case{"size no LZO data can reach", implausible, table::LzoError::SizeImplausible, {}},
                        Case{"damaged data", corrupt, table::LzoError::Corrupt, {}},
                        Case{"output larger than declared", shortData, table::LzoError::Corrupt, {}}}) {
    std::vector<uint8_t> s = c.stream;
    EXPECT_EQ(table::unpackStream(s), c.want) << c.what;
    EXPECT_EQ(s, c.result) << c.what;
  }
}

TEST_F(TableReader, ReadsValuesAndHandsTheScriptOnInOrder) {
  table::setScriptConsumer(table::kScriptAnimationSequences, animationConsumer);
  table::setScriptConsumer(table::kScriptMaterialDefinitions, materialConsumer);
  const char* script =
      "Option Explicit\r\n'<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n'<document>\r\n'</document>\r\n";
  fs::path p = writeTable(dir, "Demo.fpt", tableRecords(0x12345678u, script));
  table::ReadTableFile(p.string().c_str());

  const table::TableValues& v = table::tableValues();
  EXPECT_EQ(v.width, 520);
  EXPECT_EQ(v.length, 1100);
  EXPECT_EQ(v.glassB, 40);
  EXPECT_EQ(v.glassA, 120);
  EXPECT_DOUBLE_EQ(v.fifth, 2.5);
  EXPECT_EQ(v.backboxWidth, 800);
  EXPECT_EQ(v.backboxHeight, 600);
  EXPECT_EQ(table::tableScript(), script);
  EXPECT_EQ(g_calls, (std::vector<std::string>{std::string("anim:") + script, std::string("material:") + script}));
  EXPECT_EQ(table::scriptPhysicsXml(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<document>\r\n</document>\r\n");
  EXPECT_EQ(table::tablePath(), p.string());
  EXPECT_EQ(table::tableName(), "Demo");
  EXPECT_EQ(table::lastReadStatus().cfb, table::CfbError::None);
}

TEST_F(TableReader, FiveRecordsSetThePositionalValuesOnly) {
  fs::path first = writeTable(dir, "a.fpt", tableRecords(7, nullptr, 1024, 768));
  table::ReadTableFile(first.string().c_str());
  std::vector<uint8_t> r;
  record(r, 0x100, i32(11));
  record(r, 0x101, i32(22));
  record(r, 0x102, i32(33));
  record(r, 0x103, i32(44));
  record(r, 0x104, float32(-1.25f));
  fs::path p = writeTable(dir, "b.fpt", r);
  table::ReadTableFile(p.string().c_str());
  const table::TableValues& v = table::tableValues();
  EXPECT_EQ(v.width, 11);
  EXPECT_EQ(v.length, 22);
  EXPECT_EQ(v.glassB, 33);
  EXPECT_EQ(v.glassA, 44);
  EXPECT_DOUBLE_EQ(v.fifth, -1.25);
  EXPECT_EQ(v.backboxWidth, 1024);
  EXPECT_EQ(v.backboxHeight, 768);
  EXPECT_EQ(table::lastReadStatus().records, 5u);
}

TEST_F(TableReader, TagsAreRelativeToTheFirstRecordExceptTheScript) {
  table::setScriptConsumer(table::kScriptAnimationSequences, animationConsumer);
  for (uint32_t t0 : {0u, 0x5000u, 0xFFFFFFF0u}) {
    g_calls.clear();
    fs::path p = writeTable(dir, "shift.fpt", tableRecords(t0, "x", 640 + t0 % 7, 480));
    table::ReadTableFile(p.string().c_str());
    EXPECT_EQ(table::tableValues().backboxWidth, static_cast<int32_t>(640 + t0 % 7)) << t0;
    EXPECT_EQ(table::tableValues().backboxHeight, 480) << t0;
    EXPECT_EQ(g_calls.size(), 1u) << t0;
  }
  // Every tag, the script's too, shifted by one constant: BW and BH found, the script not.
  std::vector<uint8_t> r = tableRecords(0x40);
  record(r, table::kTagScript + 0x40, scriptData("x"));
  g_calls.clear();
  fs::path p = writeTable(dir, "shifted.fpt", r);
  table::ReadTableFile(p.string().c_str());
  EXPECT_EQ(table::tableValues().backboxWidth, 800);
  // A table without a script: its readers get an empty one, so nothing of the previous table's
  // script stays in force.
  EXPECT_EQ(g_calls, std::vector<std::string>{"anim:"});
  EXPECT_FALSE(table::lastReadStatus().scriptFound);
}

TEST_F(TableReader, TruncatedRecordEndsTheWalk) {
  std::vector<uint8_t> r;
  record(r, 1, i32(300));
  record(r, 2, i32(900));
  size_t cut = r.size();
  record(r, 3, i32(55));
  put32(r, cut, 0x7FFFFFF0);  // third record's length runs past the end
  fs::path p = writeTable(dir, "cut.fpt", r);
  table::ReadTableFile(p.string().c_str());
  EXPECT_EQ(table::tableValues().width, 300);
  EXPECT_EQ(table::tableValues().length, 900);
  EXPECT_NE(table::tableValues().glassB, 55);
  EXPECT_TRUE(table::lastReadStatus().truncated);
}

TEST_F(TableReader, DamagedScriptIsNotHandedOn) {
  table::setScriptConsumer(table::kScriptAnimationSequences, animationConsumer);
  std::vector<uint8_t> s = scriptData("some script text that is long enough");
  put32(s, 0, 0x40000000);  // N far beyond what the data could hold
  std::vector<uint8_t> r = tableRecords(0);
  record(r, table::kTagScript, s);
  fs::path p = writeTable(dir, "bad.fpt", r);
  table::ReadTableFile(p.string().c_str());
  EXPECT_EQ(g_calls, std::vector<std::string>{"anim:"}) << "the damaged text is not handed on, an empty one is";
  EXPECT_NE(table::lastReadStatus().scriptLzo, table::LzoError::None);
  EXPECT_EQ(table::tableValues().width, 520);
}

TEST_F(TableReader, CompressedTableDataStream) {
  fs::path p = writeTable(dir, "z.fpt", zlzo(tableRecords(3, "Dim x")));
  table::ReadTableFile(p.string().c_str());
  EXPECT_EQ(table::tableValues().glassA, 120);
  EXPECT_EQ(table::tableScript(), "Dim x");
}

TEST_F(TableReader, EmbeddedPhysicsNeverCarriesOverToTheNextTable) {
  const char* script = "'<?xml version=\"1.0\" encoding=\"utf-8\"?>\n'<document/>\n'</document>\n";
  fs::path a = writeTable(dir, "a.fpt", tableRecords(0, script));
  fs::path b = writeTable(dir, "b.fpt", tableRecords(0));
  table::ReadTableFile(a.string().c_str());
  ASSERT_FALSE(table::scriptPhysicsXml().empty());
  table::ReadTableFile(b.string().c_str());
  EXPECT_TRUE(table::scriptPhysicsXml().empty());
  EXPECT_TRUE(table::tableScript().empty());
}

TEST_F(TableReader, UnreadableFileKeepsValuesButResolvesPerTableFiles) {
  fs::path good = writeTable(dir, "good.fpt", tableRecords(0));
  table::ReadTableFile(good.string().c_str());
  writeFile(dir / "Broken.xml", bytes("<physics/>"));
  writeFile(dir / "Broken.fpt", bytes("not a compound file at all"));
  std::string path = (dir / "Broken.fpt").string();
  table::ReadTableFile(path.c_str());
  EXPECT_EQ(table::lastReadStatus().cfb, table::CfbError::NotCompoundFile);
  EXPECT_EQ(table::tableValues().width, 520);
  EXPECT_EQ(table::tableName(), "Broken");
  EXPECT_EQ(table::physicsXmlText(), "<physics/>");
  EXPECT_EQ(table::tableXmlPath(), (dir / "Broken.xml").string());

  // A compound file without the table data stream behaves the same.
  Builder b;
  b.storage(0, "Future Pinball");
  writeFile(dir / "Empty.fpt", b.build());
  table::ReadTableFile((dir / "Empty.fpt").string().c_str());
  EXPECT_EQ(table::lastReadStatus().cfb, table::CfbError::NotFound);
  EXPECT_EQ(table::tableName(), "Empty");
}

TEST_F(TableReader, AMissingFileChangesNothing) {
  const char* script = "'<?xml version=\"1.0\" encoding=\"utf-8\"?>\n'<document/>\n'</document>\n";
  fs::path good = writeTable(dir, "good.fpt", tableRecords(0, script));
  table::ReadTableFile(good.string().c_str());
  const std::string physics = table::scriptPhysicsXml();
  ASSERT_FALSE(physics.empty());
  const std::string missing = (dir / "x/../../other.fpt").string();
  table::ReadTableFile(missing.c_str());
  EXPECT_EQ(table::tableName(), "good");
  EXPECT_EQ(table::tablePath(), good.string());
  EXPECT_EQ(table::tableScript(), script);
  EXPECT_EQ(table::scriptPhysicsXml(), physics);
  EXPECT_EQ(table::tableValues().width, 520);
}

TEST(TableNames, NameAndBasePathFromThePath) {
  struct Case { const char* path; const char* name; const char* base; };
  for (const Case& c : {Case{"C:\\Tables\\My.Table.fpt", "My.Table", "C:\\Tables\\My.Table"},
                        Case{"C:/Tables/Demo.FPT", "Demo", "C:/Tables/Demo"},
                        Case{"D:\\a/b\\c.fpt", "c", "D:\\a/b\\c"},
                        Case{"relative.fpt", "relative", "relative"},
                        Case{"C:\\My.Folder\\noext", "noext", "C:\\My.Folder\\noext"},
                        // The name names files in the module's folder: no folder part may stay in it.
                        Case{"C:\\Tables\\x/../../../Users/evil.fpt", "evil", "C:\\Tables\\x/../../../Users/evil"},
                        Case{"C:evil.fpt", table::kUnsafeTableName, "C:evil"},
                        Case{"C:\\t\\a:stream.fpt", table::kUnsafeTableName, "C:\\t\\a:stream"},
                        Case{"C:\\t\\CON.fpt", table::kUnsafeTableName, "C:\\t\\CON"},
                        Case{"C:\\t\\lpt1 .x.fpt", table::kUnsafeTableName, "C:\\t\\lpt1 .x"},
                        Case{"C:\\t\\.fpt", table::kUnsafeTableName, "C:\\t\\"},
                        Case{"C:\\t\\COM10.fpt", "COM10", "C:\\t\\COM10"},
                        Case{"C:\\t\\Console.fpt", "Console", "C:\\t\\Console"}}) {
    EXPECT_EQ(table::deriveTableName(c.path), c.name) << c.path;
    EXPECT_EQ(table::deriveBasePath(c.path), c.base) << c.path;
  }
  std::string longName = "C:\\" + std::string(400, 'x') + ".fpt";
  EXPECT_EQ(table::deriveTableName(longName).size(), 259u);
}

namespace {

// Image stream: record 1 (base tag), record 2 (name), records 3-10, record 11 (image bytes).
std::vector<uint8_t> imageStream(const std::string& name, const std::vector<uint8_t>& image, bool compress,
                                 uint32_t t0 = 0x1234, uint32_t dataTag = table::kTagImageData) {
  std::vector<uint8_t> r;
  record(r, t0, i32(1));
  std::vector<uint8_t> nm = i32(static_cast<int32_t>(name.size()));
  nm.insert(nm.end(), name.begin(), name.end());
  record(r, t0 + 7, nm);
  for (int i = 2; i < 10; ++i) record(r, t0 + 100 + i, i32(i));
  record(r, t0 + dataTag, compress ? zlzo(image) : image);
  record(r, t0 + 5, i32(99));  // after record 11: never read
  return r;
}

struct Seen {
  std::vector<std::string> names;
  std::vector<std::vector<uint8_t>> images;
  std::vector<std::vector<uint8_t>> archives;
};

void collectImage(void* user, const table::TableImage& img) {
  Seen& s = *static_cast<Seen*>(user);
  s.names.push_back(img.name);
  s.images.emplace_back(img.bytes, img.bytes + img.size);
  s.archives.emplace_back(img.archive ? std::vector<uint8_t>(img.archive, img.archive + img.archiveSize)
                                      : std::vector<uint8_t>{});
}

}  // namespace

TEST_F(TableReader, ScanTableImagesFindsImagesAndModelArchives) {
  std::vector<uint8_t> zip = makeZip({{"model.obj", bytes("v 0 0 0\n")}});
  std::vector<uint8_t> withZip(23, 0x42);
  withZip.insert(withZip.end(), zip.begin(), zip.end());
  std::vector<uint8_t> bmp(6000);
  for (size_t i = 0; i < bmp.size(); ++i) bmp[i] = static_cast<uint8_t>(i * 13);
  // A ZIP signature in an image of exactly 40 bytes is not an archive.
  std::vector<uint8_t> tiny(40, 0);
  put32(tiny, 23, 0x04034B50);
  fs::path p = writeTable(dir, "img.fpt", tableRecords(0),
                          {{"Image 1", imageStream("Wood-ColorMap", bmp, true)},
                           {"Image1", imageStream("NoSpace", bmp, false)},
                           {"image 3", imageStream("LowerCase", bmp, false)},
                           {"Image 2", imageStream("Models", withZip, false, 0xFFFFFF00u)},
                           {"Image 4", imageStream("Tiny", tiny, false)},
                           {"Image 5", imageStream("OtherTag", bmp, false, 0x10, 0x1234)},
                           {"Image 6", bytes("\x08\x00\x00\x00")}});
  table::ReadTableFile(p.string().c_str());
  Seen seen;
  table::ImageScanResult r = table::ScanTableImages(collectImage, &seen);
  EXPECT_EQ(r.cfb, table::CfbError::None);
  EXPECT_EQ(r.streams, 5u);  // Image 1, 2, 4, 5, 6
  EXPECT_EQ(r.images, 3u);
  EXPECT_EQ(r.archives, 1u);
  // Directory order: names by length, then by upper-cased characters.
  ASSERT_EQ(seen.names, (std::vector<std::string>{"Wood-ColorMap", "Models", "Tiny"}));
  EXPECT_EQ(seen.images[0], bmp);
  EXPECT_TRUE(seen.archives[0].empty());
  EXPECT_EQ(seen.images[1], withZip);
  EXPECT_EQ(seen.archives[1], zip);
  EXPECT_TRUE(seen.archives[2].empty());
}

TEST_F(TableReader, ScanOfAnUnreadableTableReportsTheError) {
  writeFile(dir / "gone.fpt", bytes("xx"));
  table::ReadTableFile((dir / "gone.fpt").string().c_str());
  Seen seen;
  EXPECT_EQ(table::ScanTableImages(collectImage, &seen).cfb, table::CfbError::NotCompoundFile);
  EXPECT_TRUE(seen.names.empty());
}

// The bundled sample table, written by the system's structured storage through make_table.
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
  table::ImageScanResult r = table::ScanTableImages(collectImage, &seen);
  EXPECT_EQ(r.archives, 1u);
  EXPECT_EQ(seen.names, (std::vector<std::string>{"Wood-ColorMap", "Wood-NormalMap", "Bumper"}));
  size_t archiveSize = 0;
  for (const std::vector<uint8_t>& a : seen.archives) archiveSize += a.size();
  EXPECT_GT(archiveSize, 100u);
}
