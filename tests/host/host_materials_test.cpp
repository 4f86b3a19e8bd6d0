// A table's material lines through the assembled module: the table file the host opens hands its
// script to the material definitions, and the renderer's initialisation builds the catalogue's
// records from them, with the author's mistakes in the on-screen debug log. The next table without
// a script leaves none of those lines behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../table/test_helpers.h"
#include "host/host_assembly.h"
#include "host/host_lifecycle.h"
#include "hud/hud_overlay.h"
#include "platform/platform_screen_messages.h"
#include "render/render_table_materials.h"
#include "render/render_state.h"
#include "table/table_records.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class AssembledMaterials : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testsupport::makeTempDir("zax-materials-");
    ASSERT_FALSE(folder_.empty());
    host::AssembleModule();
    platform::clearDebugLog();
    render::TextureCatalogue& cat = render::textureCatalogue();
    cat.clear();
    cat.entry(3, true)->name = "Wood-ColorMap";
    cat.entry(4, true)->name = "Wood-NormalMap";
    cat.entry(5, true)->name = "Sky";
  }
  void TearDown() override {
    render::collectMaterialDefinitions("", 0);
    render::textureCatalogue().clear();
    platform::clearDebugLog();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // A table file with the host's dimension records and, when given, the script; opened as the host
  // opens it.
  void openTable(const char* script) {
    using namespace cfbtest;
    std::vector<uint8_t> r;
    const uint32_t t0 = 0x12345678u;
    record(r, t0, i32(520));
    record(r, t0 + 1, i32(1100));
    if (script) record(r, table::kTagScript, scriptData(script));
    Builder b;
    b.stream(b.storage(0, "Future Pinball"), "Table Data", r);
    const fs::path p = folder_ / "Materials.fpt";
    const std::vector<uint8_t> file = b.build();
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                             static_cast<std::streamsize>(file.size()));
    host::BeforeFileOpen(host::narrowTableChannel(), p.string().c_str(), false, nullptr);
  }

  fs::path folder_;
};

TEST_F(AssembledMaterials, TheTablesLinesReachTheRecordsAndANextTableWithoutAScriptDropsThem) {
  openTable("Option Explicit\r\n'[ZAX] !texture = sky\r\n'[ZAX] !latlong = 1\r\n'[ZAX] !shininess = none\r\n");
  render::buildMaterials();
  EXPECT_EQ(render::textureCatalogue().material(5).latlong, 1);
  EXPECT_EQ(render::textureCatalogue().material(3).normalMap, 4u);
  EXPECT_STREQ(platform::debugLogText(), "Error in line: 3\n --- !shininess = \"none\"?\n");

  openTable(nullptr);
  render::buildMaterials();
  EXPECT_EQ(render::textureCatalogue().material(5).latlong, 0);
  EXPECT_EQ(render::textureCatalogue().material(3).normalMap, 4u) << "the names still count";
}

}  // namespace
