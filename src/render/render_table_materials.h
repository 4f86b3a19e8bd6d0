#pragma once
// The table's materials in the running module: the "'[ZAX]" lines of the table script being read,
// the records rebuilt from them and from the texture catalogue when the renderer initialises, the
// material names offered to the developer page, and the material a draw uses.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/render_material_record.h"
#include "render/render_material_lines.h"
#include "render/render_developer_page.h"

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


// The texture the developer page selects: 0 for "none" (untextured draws), a value no texture has
// when the selection names nothing.
uint32_t developerMaterialTexture();
// The developer page's values as a record.
Material developerMaterial();
// What a draw whose unit-0 texture is `texture` (0 when unit 0 is off or unbound) uses for its
// uniforms: the developer material while that texture is the selected one, else its record.
Material drawMaterial(uint32_t texture);

}  // namespace render
