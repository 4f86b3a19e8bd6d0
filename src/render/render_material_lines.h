#pragma once
// Material definitions as a table's author writes them: suffixes and a bracketed parameter list in
// the names of the table's textures ("Wood-ColorMap-[2|0.5|40]", "Wood-NormalMap",
// "Wood-SpecularMap"), and "'[ZAX]" comment lines of the table script ("!texture = Wood",
// "!shininess = 40", ...). Everything here is pure: it reads names and lines and writes records,
// so it can be tested and fuzzed without OpenGL; problems are handed to a log callback as the
// texts the player's debug log shows.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "render/render_material_record.h"

namespace render {

// One "'[ZAX]" line of the script: its text after the prefix, trimmed, and its number among the
// script's non-empty lines (the first line is 0).
struct DefinitionLine {
  int line = 0;
  std::string text;
};

// Bounds on one definition line's work: the "=" splits read, and the characters of the author's
// text quoted in a message.
constexpr int kMaxMaterialSplits = 16;
constexpr size_t kMaxMaterialQuote = 120;

// Splits the script at runs of line breaks and keeps the "'[ZAX]" lines (prefix in any case).
std::vector<DefinitionLine> collectDefinitionLines(std::string_view script);

// A decimal number as authors write it: optional sign, digits, optionally "." or "," and fraction
// digits; reading stops at the first other character; text that does not begin with a number
// reads as 0. The result is finite and within the range of a float.
double readMaterialNumber(std::string_view text);

// The names map: a material name (byte-wise order) to its texture index.
using MaterialNames = std::map<std::string, uint32_t>;

using MaterialLog = void (*)(void* user, const char* text);

// Rebuilds every record from the catalogue's image names (index = texture name; empty names are
// unnamed textures) and the definition lines. records is resized to names.size() and reset to the
// defaults first; names receives the "-ColorMap" bases and the "!texture" values.
void buildMaterialRecords(const std::vector<std::string>& textureNames, const std::vector<DefinitionLine>& lines,
                          std::vector<Material>& records, MaterialNames& names, MaterialLog log, void* user);

}  // namespace render
