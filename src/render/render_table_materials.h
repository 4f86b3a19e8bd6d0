#pragma once
// The table's materials in the running module: the "'[ZAX]" lines of the table script being read,
// the records rebuilt from them and from the texture catalogue when the renderer initialises, the
// material names offered to the developer page, and the material a draw uses.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/render_material_record.h"
#include "render/render_material_lines.h"

namespace render {

// The table reader's script consumer: takes the definition lines of a new script (replacing those
// of the previous table).
void collectMaterialDefinitions(const char* text, size_t length);
const std::vector<DefinitionLine>& materialDefinitionLines();

// Rebuilds every record of the texture catalogue from its names and the definition lines; each
// problem goes to the on-screen debug log. The developer page's "!texture =" list becomes "none"
// and the material names, its selection "none".
void buildMaterials();
const MaterialNames& materialNames();

// The developer page's material editor: the material used for the texture selected by "!texture ="
// (0 "none": untextured draws). It starts as the default material (shininess and specular balance
// below -0.99 leave the host's and the setting's values in place). The page's rows edit it.
struct MaterialEditor {
  int texture = 0;
  double heightMapScale = 0, heightMapBias = 0, shininess = -1, specularLevel = 1,
         specularBalance = -1, specularColor[3] = {1, 1, 1};
};
MaterialEditor& materialEditor();

// The "!texture =" values: "none" and the material names, each standing for a texture; the row's
// first values until the first build. Setting them selects "none"; null or an empty list brings
// back the first values. The array stays the caller's until the next call.
void setMaterialSelector(const char* const* values, int count);
const char* const* materialSelectorValues(int* count);

// What the materials tell the menu above them.
struct MaterialEntries {
  // The "!texture =" values changed (the row shows the new list).
  void (*selectorChanged)(const char* const* values, int count) = nullptr;
};
MaterialEntries& materialEntries();

// The texture the developer page selects: 0 for "none" (untextured draws), a value no texture has
// when the selection names nothing.
uint32_t developerMaterialTexture();
// The developer page's values as a record.
Material developerMaterial();
// What a draw whose unit-0 texture is `texture` (0 when unit 0 is off or unbound) uses for its
// uniforms: the developer material while that texture is the selected one, else its record.
Material drawMaterial(uint32_t texture);

}  // namespace render
