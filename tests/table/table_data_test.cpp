// Per-table data: physics files, the resource archive, the command-line override, the physics
// document embedded in the script and the physics information line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/platform_process.h"
#include "support/temp_folder.h"
#include "table/table_archive.h"
#include "table/table_data.h"
#include "test_helpers.h"

using namespace cfbtest;
namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& p, const std::vector<uint8_t>& data) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

class TableData : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::makeTempDir("zax-tabledata-");
    ASSERT_FALSE(dir.empty());
    fs::create_directories(dir / "module");
    fs::create_directories(dir / "tables");
    platform::setNativeModuleFolder((dir / "module").string());
    platform::setNativeCommandLine("host.exe /open x.fpt");
    table::resetTableData();
  }
  std::string base(const char* name) { return (dir / "tables" / name).string(); }
  fs::path dir;
};

const char* kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

}  // namespace

TEST_F(TableData, TableXmlBesideTheTable) {
  writeFile(dir / "tables" / "Demo.xml", bytes("<demo>\0</demo>"));
  writeFile(dir / "module" / "default.xml", bytes("<default/>"));
  table::ResolveTableData(base("Demo"));
  EXPECT_EQ(table::physicsSource(), base("Demo") + ".xml");
  EXPECT_EQ(table::tableXmlPath(), base("Demo") + ".xml");
  EXPECT_EQ(table::physicsXmlText(), "<demo>");
  EXPECT_TRUE(table::tableArchive().empty());
}

TEST_F(TableData, PhysicsTextIsTheFileByteForByte) {
  std::vector<uint8_t> content = {'<', 'a', 0, '\r', '\n', 0xFF, '>'};
  writeFile(dir / "tables" / "Demo.xml", content);
  table::ResolveTableData(base("Demo"));
  EXPECT_EQ(table::physicsXmlText(), std::string(content.begin(), content.end()));
}

TEST_F(TableData, DefaultsInTheModuleFolderAndTheirAbsence) {
  // No files at all: nothing in use.
  table::ResolveTableData(base("Demo"));
  EXPECT_TRUE(table::physicsSource().empty());
  EXPECT_TRUE(table::physicsXmlText().empty());
  EXPECT_EQ(table::tableXmlPath(), base("Demo") + ".xml");

  // A folder named like the table's XML is not a file: the module's defaults are used.
  fs::create_directories(dir / "tables" / "Demo.xml");
  writeFile(dir / "module" / "default.xml", bytes("<default/>"));
  std::vector<uint8_t> zip = makeZip({{"XML/464.XML", bytes("<zipped/>")}});
  writeFile(dir / "module" / "default.zip", zip);
  table::ResolveTableData(base("Demo"));
  EXPECT_EQ(table::physicsXmlText(), "<default/>");
  EXPECT_EQ(table::physicsSource(), (dir / "module" / "default.zip").string());  // the archive is named
  ASSERT_EQ(table::tableArchive().size(), zip.size() + 1);
  EXPECT_EQ(table::tableArchive().back(), 0);
}

TEST_F(TableData, ForcePhysicWithACapitalZipArchive) {
  std::vector<uint8_t> forced = makeZip({{"XML/464.XML", bytes("<forced/>")}});
  fs::create_directories(dir / "my folder");
  writeFile(dir / "my folder" / "Forced.ZIP", forced);
  writeFile(dir / "tables" / "Demo.zip", makeZip({{"XML/464.XML", bytes("<table/>")}}));
  std::string forcedPath = (dir / "my folder" / "Forced.ZIP").string();
  platform::setNativeCommandLine("host.exe /forcephysic \"" + forcedPath + "\" /play");
  for (const char* t : {"Demo", "Other"}) {
    table::ResolveTableData(base(t));
    EXPECT_EQ(table::physicsSource(), forcedPath) << t;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(table::ArchiveLookup("XML/464.XML", &data, &size)) << t;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "<forced/>") << t;
  }
}

TEST(ForcePhysic, CommandLineParsing) {
  struct Case { const char* line; const char* xml; const char* zip; };
  for (const Case& c : {
           Case{"fp.exe", "-", "-"},
           Case{"fp.exe /forcephysic a.xml", "a.xml", "-"},
           Case{"fp.exe /forcephysic A.XmL /forcephysic b.zip", "A.XmL", "b.zip"},
           Case{"fp.exe /forcephysic a.xml /forcephysic b.xml", "b.xml", "-"},
           Case{"fp.exe /forcephysic \"C:\\My Tables\\p.xml\" x", "C:\\My Tables\\p.xml", "-"},
           Case{"fp.exe /forcephysic \"C:\\open ended.zip", "-", "C:\\open ended.zip"},
           Case{"fp.exe /forcephysic", "-", "-"},
           Case{"fp.exe /forcephysic notes.txt", "-", "-"},
           Case{"fp.exe /ForcePhysic a.xml", "-", "-"},
           Case{"fp.exe\t/forcephysic\t\t c.zip  ", "-", "c.zip"},
           Case{"fp.exe /forcephysic /forcephysic d.xml", "d.xml", "-"},
       }) {
    std::string xml = "-", zip = "-";
    table::parseForcePhysic(c.line, xml, zip);
    EXPECT_EQ(xml, c.xml) << c.line;
    EXPECT_EQ(zip, c.zip) << c.line;
  }
}

TEST(ScriptPhysics, EmbeddedDocument) {
  std::string decl = kDecl;
  struct Case { const char* what; std::string script; std::string doc; };
  for (const Case& c : {
           Case{"three comment lines", "Dim a\n'" + decl + "\n'<physics/>\n'</document>\nDim b\n",
                decl + "\n<physics/>\n</document>\n"},
           Case{"the same lines without apostrophes", "Dim a\n" + decl + "\n<physics/>\n</document>\n", ""},
           Case{"empty line inside is left out", "'" + decl + "\n\n'<a/>\n'</DOCUMENT>\n",
                decl + "\n<a/>\n</DOCUMENT>\n"},
           Case{"code line inside is left out", "'" + decl + "\nx = 1\n'<a/>\n'</document>\n'<after/>\n",
                decl + "\n<a/>\n</document>\n"},
           Case{"declaration in another case", "'<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?>\r\n'</document>",
                "<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?>\r\n</document>"},
           Case{"missing end runs to the end", "'" + decl + "\r\n'<a/>\r\nb\r\n'<c/>", decl + "\r\n<a/>\r\n<c/>"},
           Case{"CR LF and LF CR are one line end", "'" + decl + "\n\r'<a/>\r\n'</document>",
                decl + "\n\r<a/>\r\n</document>"},
           Case{"two CRs are two line ends", "'" + decl + "\r\r'<a/>\r'</document>\r", decl + "\r<a/>\r</document>\r"},
           Case{"declaration not at the start of the comment", "' " + decl + "\n'</document>\n", ""},
       }) {
    table::ExtractScriptPhysics(c.script.data(), c.script.size());
    EXPECT_EQ(table::scriptPhysicsXml(), c.doc) << c.what;
  }
}

TEST_F(TableData, ArchiveLookup) {
  std::vector<uint8_t> big(100000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i % 7);
  std::vector<uint8_t> zip = makeZip({{"SHADERS/514.SHADERS", bytes("void main(){}")},
                                      {"XML/464.XML", big, true}});
  writeFile(dir / "tables" / "Demo.zip", zip);
  table::ResolveTableData(base("Demo"));
  EXPECT_EQ(table::physicsSource(), base("Demo") + ".zip");

  const uint8_t* data = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(table::ArchiveLookup("xml/464.xml", &data, &size));
  ASSERT_EQ(size, big.size());
  EXPECT_TRUE(std::equal(big.begin(), big.end(), data));
  EXPECT_EQ(data[size], 0);
  EXPECT_EQ(data[size + 1], 0);
  const uint8_t* again = nullptr;
  ASSERT_TRUE(table::ArchiveLookup("XML/464.XML", &again, &size));
  EXPECT_EQ(again, data);  // handed out once, valid until the next table
  ASSERT_TRUE(table::ArchiveLookup("SHADERS/514.SHADERS", &data, &size));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "void main(){}");
  EXPECT_FALSE(table::ArchiveLookup("SHADERS/515.SHADERS", &data, &size));
  EXPECT_EQ(data, nullptr);

  // The next table without an archive: nothing found.
  table::ResolveTableData(base("Other"));
  EXPECT_FALSE(table::ArchiveLookup("XML/464.XML", &data, &size));
}

TEST(Archive, DamagedArchivesAreRefused) {
  std::vector<uint8_t> content = bytes("payload payload payload");
  std::vector<uint8_t> good = makeZip({{"a.txt", content}});
  std::vector<uint8_t> out;
  ASSERT_EQ(table::archiveExtract(good.data(), good.size(), "A.TXT", out), table::ArchiveError::None);
  EXPECT_EQ(out, content);

  // Offsets of the local header's and the central directory's size fields.
  const size_t localSizes = 18, centralStart = 30 + 5 + content.size(), centralSizes = centralStart + 20;
  struct Case { const char* what; std::function<void(std::vector<uint8_t>&)> damage; table::ArchiveError want; };
  for (const Case& c : std::vector<Case>{
           {"not an archive", [](std::vector<uint8_t>& z) { z.assign(z.size(), 0x20); }, table::ArchiveError::NotArchive},
           {"end record cut off", [](std::vector<uint8_t>& z) { z.resize(z.size() - 22); },
            table::ArchiveError::NotArchive},
           {"huge uncompressed size",
            [&](std::vector<uint8_t>& z) {
              put32(z, centralSizes + 4, 0xFFFFFFF0u);
              put32(z, localSizes + 4, 0xFFFFFFF0u);
            },
            table::ArchiveError::EntryTooLarge},
           {"stored entry larger than its data",
            [&](std::vector<uint8_t>& z) {
              put32(z, centralSizes + 4, 5000);
              put32(z, localSizes + 4, 5000);
            },
            table::ArchiveError::EntryTooLarge},
           {"compressed size beyond the archive", [&](std::vector<uint8_t>& z) { put32(z, centralSizes, 0x7FFFFFFF); },
            table::ArchiveError::EntryTooLarge},
           {"checksum wrong", [&](std::vector<uint8_t>& z) { z[30 + 5] ^= 1; }, table::ArchiveError::Corrupt},
       }) {
    std::vector<uint8_t> z = good;
    c.damage(z);
    EXPECT_EQ(table::archiveExtract(z.data(), z.size(), "a.txt", out), c.want) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
  }
  EXPECT_EQ(table::archiveExtract(good.data(), good.size(), "b.txt", out), table::ArchiveError::NotFound);
}

TEST_F(TableData, PhysicsInformationLine) {
  char line[1024];
  table::ResolveTableData(base("None"));
  EXPECT_FALSE(table::formatPhysicsInfoLine(line, sizeof line));
  EXPECT_STREQ(line, "");

  writeFile(dir / "tables" / "Demo.xml", bytes("<x/>"));
  table::ResolveTableData(base("Demo"));
  ASSERT_TRUE(table::formatPhysicsInfoLine(line, sizeof line));
  EXPECT_EQ(std::string(line), "#cbbb#Physics xml: " + base("Demo") + ".xml#r0#");

  std::string script = std::string("'") + kDecl + "\n'</document>\n";
  table::ExtractScriptPhysics(script.data(), script.size());
  ASSERT_TRUE(table::formatPhysicsInfoLine(line, sizeof line));
  EXPECT_STREQ(line, "#cbbb#Physics xml: from VBS script#r0#");

  char small[12];
  ASSERT_TRUE(table::formatPhysicsInfoLine(small, sizeof small));
  EXPECT_STREQ(small, "#cbbb#Physi");
}
