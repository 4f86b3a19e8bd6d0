#pragma once
// The material scene (--scene materials): tiles whose textures a table's author gives materials,
// by the names of the textures ("Rough-ColorMap-[2|0.5|40]" with "Rough-NormalMap" and
// "Rough-SpecularMap") or by "'[ZAX]" lines of the table's script (the material table of
// make_table: "Panel" gets the normal map "PanelBumps", "SceneSky" becomes a latitude-longitude
// environment map). Beside each stands a tile with the same pixels under a name nobody gives a material, so
// one picture shows the difference. Drawn as the host draws, like the renderer scene.
#include "standin_renderer_scene.h"

namespace standin {

// Stripes of the normal maps: every other band of kBumpBand texels leans its normal to -u.
inline constexpr int kBumpTexels = 64, kBumpBand = 8;
// The sky: rows with v < 0.5 in kSkyUpper, the others in kSkyLower.
inline constexpr std::uint8_t kSkyUpper[3] = {220, 60, 40}, kSkyLower[3] = {40, 90, 230};

void prepareMaterialScene(const SceneCalls& calls);
void drawMaterialScene(bool traceObjects);

}  // namespace standin
