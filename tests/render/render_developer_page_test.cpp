// What the developer page edits: the "!texture =" values and their selection, and the material
// editor's starting values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/render_developer_page.h"
#include "render/render_material_record.h"

namespace {

using namespace render;

std::vector<std::string> g_shown;  // what the menu's row was last given
int g_changes = 0;

void showSelector(const char* const* values, int count) {
  g_shown.assign(values, values + count);
  ++g_changes;
}

std::vector<std::string> selectorValues() {
  int count = -1;
  const char* const* values = materialSelectorValues(&count);
  return std::vector<std::string>(values, values + count);
}

class DeveloperPage : public ::testing::Test {
 protected:
  void SetUp() override {
    setMaterialSelector(nullptr, 0);
    materialEntries().selectorChanged = showSelector;
    g_shown.clear();
    g_changes = 0;
  }
  void TearDown() override {
    materialEntries() = MaterialEntries{};
    setMaterialSelector(nullptr, 0);
    materialEditor() = MaterialEditor{};
  }
};

const std::vector<std::string> kFirstValues = {"Compatibilty", "Disabled", "Enabled"};

TEST_F(DeveloperPage, NewValuesSelectNoneAndReachTheMenuAndNoValuesBringBackTheFirstOnes) {
  const char* const names[] = {"none", "Sky", "Wood"};
  materialEditor().texture = 2;
  setMaterialSelector(names, 3);
  EXPECT_EQ(materialSelectorValues(nullptr), names) << "the caller's array, not a copy";
  EXPECT_EQ(selectorValues(), (std::vector<std::string>{"none", "Sky", "Wood"}));
  EXPECT_EQ(g_shown, selectorValues());
  EXPECT_EQ(materialEditor().texture, 0);

  struct Case {
    const char* const* values;
    int count;
  } cases[] = {{nullptr, 3}, {names, 0}, {names, -1}};
  for (const Case& c : cases) {
    setMaterialSelector(names, 3);
    materialEditor().texture = 1;
    setMaterialSelector(c.values, c.count);
    EXPECT_EQ(selectorValues(), kFirstValues) << c.count;
    EXPECT_EQ(g_shown, kFirstValues) << c.count;
    EXPECT_EQ(materialEditor().texture, 0) << c.count;
  }
  EXPECT_EQ(g_changes, 7);

  // Without a menu listening the values change all the same.
  materialEntries().selectorChanged = nullptr;
  setMaterialSelector(names + 1, 2);
  EXPECT_EQ(selectorValues(), (std::vector<std::string>{"Sky", "Wood"}));
}

// The editor starts as the default material: a selected texture is drawn as it was until a row is
// edited.
TEST_F(DeveloperPage, TheEditorStartsAsTheDefaultMaterial) {
  const MaterialEditor e;
  const Material& d = defaultMaterial();
  EXPECT_EQ(e.texture, 0);
  EXPECT_EQ(e.heightMapScale, d.heightMap_scale);
  EXPECT_EQ(e.heightMapBias, d.heightMap_bias);
  EXPECT_EQ(e.shininess, d.shininess);
  EXPECT_EQ(e.specularLevel, d.specularLevel);
  EXPECT_EQ(e.specularBalance, d.specularBalance);
  EXPECT_EQ(e.specularColor[0], d.specularColorRed);
  EXPECT_EQ(e.specularColor[1], d.specularColorGreen);
  EXPECT_EQ(e.specularColor[2], d.specularColorBlue);
  EXPECT_EQ(drawMode(), 0) << "ordinary drawing until the page says otherwise";
}

}  // namespace
