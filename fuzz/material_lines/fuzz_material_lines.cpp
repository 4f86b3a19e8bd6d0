// Material definitions as a table brings them: the input holds the names of the table's textures,
// one per line, then a NUL byte, then the table script. Every record built must stay within the
// catalogue and hold finite numbers.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "render/render_material_lines.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

bool finiteFloat(double v) { return std::isfinite(v) && std::fabs(v) <= 3.4e38; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view names = input.substr(0, split);
  const std::string_view script = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  std::vector<std::string> textures(1);  // texture 0 is never named
  for (size_t at = 0; at <= names.size() && textures.size() < 4096;) {
    const size_t end = std::min(names.find('\n', at), names.size());
    textures.emplace_back(names.substr(at, end - at));
    at = end + 1;
  }

  const std::vector<render::DefinitionLine> lines = render::collectDefinitionLines(script);
  int previous = -1;
  for (const render::DefinitionLine& l : lines) {
    check(l.line > previous);
    previous = l.line;
    check(l.text.find_first_of("\r\n") == std::string::npos);
  }

  std::vector<render::Material> records;
  render::MaterialNames map;
  size_t logged = 0;
  render::buildMaterialRecords(textures, lines, records, map,
                               [](void* user, const char* text) {
                                 check(std::strncmp(text, "Error in line: ", 15) == 0);
                                 ++*static_cast<size_t*>(user);
                               },
                               &logged);
  check(records.size() == textures.size());
  check(logged <= 2 * script.size() + 1);
  for (const auto& [name, index] : map) check(index > 0 && index < textures.size());
  for (const render::Material& m : records) {
    check(m.normalMap < textures.size() && m.specularMap < textures.size());
    for (double v : {m.heightMap_scale, m.heightMap_bias, m.shininess, m.specularLevel, m.specularBalance,
                     m.specularColorRed, m.specularColorGreen, m.specularColorBlue, m.latlongRotation})
      check(finiteFloat(v));
  }
  check(finiteFloat(render::readMaterialNumber(script)));
  return 0;
}
