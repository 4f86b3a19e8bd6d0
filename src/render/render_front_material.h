#pragma once
// Whether the draw interception keeps the uniform `ZAX_FrontMaterial_diffuse` of the host's own
// shader programs at the host's current colour (set at each glBegin and program change). The fixed
// vertex shader "vsFp_Fix", which replaces three of the host's shaders, takes its colour from that
// uniform alone: without it the host's dot-matrix display would be drawn black. So the resource
// interception hands the fixed shader out only while this is on. The renderer turns it on when its
// draw interception starts; until then the host keeps its own shaders.
namespace render {

bool frontMaterialDiffuseKept();
void setFrontMaterialDiffuseKept(bool kept);

}  // namespace render
