#include "render/render_table_materials.h"

#include <string>
#include <string_view>

#include "platform/platform_screen_messages.h"
#include "render/render_state.h"

namespace render {
namespace {

struct Materials {
  std::vector<DefinitionLine> lines;
  MaterialNames names;
  // The selector's values ("none", then the names in map order) and the texture of each.
  std::vector<std::string> selectorTexts;
  std::vector<const char*> selectorValues;
  std::vector<uint32_t> selectorTextures;
};

Materials& materials() {
  static Materials m;
  return m;
}

void toDebugLog(void*, const char* text) { platform::hudLogAppend("%s", text); }

}  // namespace

void collectMaterialDefinitions(const char* text, size_t length) {
  materials().lines = collectDefinitionLines(text ? std::string_view(text, length) : std::string_view());
}

const std::vector<DefinitionLine>& materialDefinitionLines() { return materials().lines; }
const MaterialNames& materialNames() { return materials().names; }

void buildMaterials() {
  Materials& m = materials();
  TextureCatalogue& cat = textureCatalogue();
  std::vector<std::string> textureNames(cat.size());
  for (size_t i = 0; i < cat.size(); ++i) textureNames[i] = cat.find(static_cast<uint32_t>(i))->name;
  std::vector<Material> records;
  buildMaterialRecords(textureNames, m.lines, records, m.names, toDebugLog, nullptr);
  for (size_t i = 0; i < records.size(); ++i)
    if (Material* slot = cat.materialSlot(static_cast<uint32_t>(i))) *slot = records[i];

  m.selectorTexts.assign(1, "none");
  m.selectorTextures.assign(1, 0);
  for (const auto& [name, texture] : m.names) {
    m.selectorTexts.push_back(name);
    m.selectorTextures.push_back(texture);
  }
  m.selectorValues.clear();
  for (const std::string& s : m.selectorTexts) m.selectorValues.push_back(s.c_str());
  setMaterialSelector(m.selectorValues.data(), static_cast<int>(m.selectorValues.size()));
}

uint32_t developerMaterialTexture() {
  const Materials& m = materials();
  const int k = materialEditor().texture;
  // Before the first build the row shows its placeholder values: only "none" names a texture.
  if (m.selectorTextures.empty()) return k == 0 ? 0 : UINT32_MAX;
  return k >= 0 && static_cast<size_t>(k) < m.selectorTextures.size() ? m.selectorTextures[static_cast<size_t>(k)]
                                                                       : UINT32_MAX;
}

Material developerMaterial() {
  const MaterialEditor& s = materialEditor();
  Material d;
  d.heightMap_scale = s.heightMapScale;
  d.heightMap_bias = s.heightMapBias;
  d.shininess = s.shininess;
  d.specularLevel = s.specularLevel;
  d.specularBalance = s.specularBalance;
  d.specularColorRed = s.specularColor[0];
  d.specularColorGreen = s.specularColor[1];
  d.specularColorBlue = s.specularColor[2];
  return d;
}

Material drawMaterial(uint32_t texture) {
  if (texture == developerMaterialTexture()) return developerMaterial();
  return textureCatalogue().material(texture);
}

}  // namespace render
