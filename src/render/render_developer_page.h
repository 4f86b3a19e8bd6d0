#pragma once
// What the menu's developer page edits and the renderer reads: the draw mode, the material editor
// and the values of its "!texture =" row. Kept apart from the renderer's code so that the menu
// needs nothing else of it.

namespace render {

// The developer page's "Draw mode": 0 ordinary, 1 grey, 2 normals, 3 grey and normals.
int& drawMode();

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

}  // namespace render
