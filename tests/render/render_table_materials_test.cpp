// The table's materials in the module: the script's lines build the records of the texture
// catalogue and report to the debug log, and the developer page selects a material name whose
// values replace that texture's record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform_screen_messages.h"
#include "render/render_state.h"
#include "render/render_table_materials.h"
#include "support/render_material_textures.h"

namespace {

using namespace render;
using materialtest::kTextures;

class ModuleMaterials : public ::testing::Test {
 protected:
  void SetUp() override {
    textureCatalogue().clear();
    for (size_t i = 1; i < kTextures.size(); ++i)
      textureCatalogue().entry(static_cast<uint32_t>(i), true)->name = kTextures[i];
    platform::clearDebugLog();
    materialEditor() = MaterialEditor{};
  }
  void TearDown() override {
    collectMaterialDefinitions("", 0);
    textureCatalogue().clear();
    setMaterialSelector(nullptr, 0);
    platform::clearDebugLog();
  }
  static void readScript(const std::string& s) { collectMaterialDefinitions(s.data(), s.size()); }
};

TEST_F(ModuleMaterials, TheScriptsLinesBuildTheCataloguesRecordsAndReportToTheDebugLog) {
  readScript("'[ZAX] !texture = Sky\n'[ZAX] !latlong = 1\n'[ZAX] !shininess = -2\n");
  buildMaterials();
  EXPECT_EQ(textureCatalogue().material(6).latlong, 1);
  EXPECT_EQ(textureCatalogue().material(1).normalMap, 2u);
  EXPECT_STREQ(platform::debugLogText(), "Error in line: 2\n --- !shininess = \"-2\"?\n");

  // A new script replaces the lines; the next build starts every record from the defaults.
  readScript("Option Explicit\n");
  buildMaterials();
  EXPECT_EQ(textureCatalogue().material(6).latlong, 0);
}

TEST_F(ModuleMaterials, TheDeveloperPageSelectsAMaterialNameAndItsValuesReplaceThatTexturesRecord) {
  render::materialEditor().texture = 2;
  readScript("'[ZAX] !texture = Sky\n'[ZAX] !specularLevel = 3\n");
  buildMaterials();
  int count = 0;
  const char* const* values = materialSelectorValues(&count);
  const std::vector<std::string> shown(values, values + count);
  EXPECT_EQ(shown, (std::vector<std::string>{"none", "Odd", "Plate", "Sky", "Stone", "Wood"}));
  EXPECT_EQ(render::materialEditor().texture, 0) << "every build selects \"none\"";

  // "none" stands for untextured draws; the developer material starts as the default one.
  EXPECT_EQ(developerMaterialTexture(), 0u);
  const Material none = drawMaterial(0);
  EXPECT_EQ(none.shininess, -1);
  EXPECT_EQ(none.specularLevel, 1);
  EXPECT_EQ(none.specularBalance, -1);
  EXPECT_EQ(none.specularColorRed, 1);

  render::materialEditor().texture = 3;  // "Sky"
  render::materialEditor().specularLevel = 0.25;
  EXPECT_EQ(developerMaterialTexture(), 6u);
  EXPECT_EQ(drawMaterial(6).specularLevel, 0.25);
  EXPECT_EQ(drawMaterial(1).shininess, 40) << "other textures keep their records";
  EXPECT_EQ(drawMaterial(0).specularLevel, 1) << "untextured draws keep the default";
}

}  // namespace
