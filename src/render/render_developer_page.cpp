#include "render/render_developer_page.h"

namespace render {
namespace {

// Until the renderer names its materials the selector shows the row's first values.
const char* const kSelectorPlaceholder[] = {"Compatibilty", "Disabled", "Enabled"};
const char* const* g_selectorValues = kSelectorPlaceholder;
int g_selectorCount = 3;

}  // namespace

int& drawMode() {
  static int mode = 0;
  return mode;
}

MaterialEditor& materialEditor() {
  static MaterialEditor e;
  return e;
}

MaterialEntries& materialEntries() {
  static MaterialEntries e;
  return e;
}

void setMaterialSelector(const char* const* values, int count) {
  if (!values || count < 1) {
    values = kSelectorPlaceholder;
    count = 3;
  }
  g_selectorValues = values;
  g_selectorCount = count;
  materialEditor().texture = 0;
  if (materialEntries().selectorChanged) materialEntries().selectorChanged(values, count);
}

const char* const* materialSelectorValues(int* count) {
  if (count) *count = g_selectorCount;
  return g_selectorValues;
}

}  // namespace render
