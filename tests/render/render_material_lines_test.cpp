// Material definitions: the numbers authors write, the "'[ZAX]" lines of a script with their
// numbering, the texture-name conventions and every definition key with its message.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "render/render_material_lines.h"
#include "support/render_material_textures.h"

namespace {

using namespace render;
using materialtest::kTextures;

// Each case traces the reader: an optional sign, then digits, then at most one ',' or '.' with
// more digits, stopping at the first other character. So "1.2.3" stops at the second separator
// (1.2), "1e5" stops at 'e' (1), and "7," keeps 7. A leading separator, leading space, lone sign
// or empty text gives 0.
TEST(MaterialNumber, ReadsSignDigitsAndEitherDecimalSeparator) {
  const struct {
    const char* text;
    double value;
  } kCases[] = {
      {"2,5", 2.5},   {"2.5", 2.5},     {"-0.25", -0.25}, {"+3", 3},    {"-0,05", -0.05}, {"40 shiny", 40},
      {"12abc", 12},  {"7,", 7},        {"1.2.3", 1.2},   {"1e5", 1},   {"abc", 0},       {"", 0},
      {".5", 0},      {"-", 0},         {" 5", 0},        {"0", 0},     {"0010.50", 10.5},
  };
  // The input is streamed in quotes so a failure names its case, including the empty one.
  for (const auto& c : kCases) EXPECT_DOUBLE_EQ(readMaterialNumber(c.text), c.value) << '"' << c.text << '"';
  // However long the digits, the value stays a finite float.
  const double huge = readMaterialNumber(std::string(400, '9') + ",5");
  // 400 nines plus ",5" must still give a value inside float range, above 1e38 but not infinite
  // once cast, and the negative form must give the mirror bound.
  EXPECT_TRUE(std::isfinite(static_cast<float>(huge)));
  EXPECT_GT(huge, 1e38);
  EXPECT_LT(readMaterialNumber("-" + std::string(400, '9')), -1e38);
}

TEST(MaterialLines, KeepsZaxCommentsNumberedAmongTheNonEmptyLines) {
  const std::string script =
      "'[zax]   !Texture = Wood   \r\n"
      "\r\n\r\n\n"
      "Option Explicit\n"
      "'[ZAX]\r"
      "  '[ZAX] not at the start\n"
      "'[ZaX]\t!shininess = 4\t\r\n"
      "'[ZAX";
  const std::vector<DefinitionLine> lines = collectDefinitionLines(script);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].line, 0);
  // The prefix is removed and the rest is trimmed of spaces and tabs at both ends, so a line
  // holding only the prefix yields empty text.
  EXPECT_EQ(lines[0].text, "!Texture = Wood");
  EXPECT_EQ(lines[1].line, 2);
  EXPECT_EQ(lines[1].text, "");
  EXPECT_EQ(lines[2].line, 4);
  EXPECT_EQ(lines[2].text, "!shininess = 4");
  EXPECT_TRUE(collectDefinitionLines("").empty());
}

// Everything one build produces: a record per texture, the name-to-record map, and every message
// joined in arrival order.
struct Built {
  std::vector<Material> records;
  MaterialNames names;
  std::string log;
};

Built build(const std::string& script, std::vector<std::string> textures = kTextures) {
  Built b;
  // The callback gets &b.log back as its user pointer and appends each message, so an expected log
  // must match the messages, newlines included, exactly.
  buildMaterialRecords(textures, collectDefinitionLines(script), b.records, b.names,
                       [](void* user, const char* text) { *static_cast<std::string*>(user) += text; }, &b.log);
  return b;
}

// With no script the records take their values only from the texture list. Record 1 gets scale 2,
// bias 0.5, shininess 40 and links to maps 2 and 3, while stone, plate and odd show the values
// their names give. Shininess -1 appears where none was given, and map 0 means no map.
TEST(MaterialNames, ColorMapListsAndTheirNormalAndSpecularMaps) {
  const Built b = build("");
  ASSERT_EQ(b.records.size(), kTextures.size());
  const Material& wood = b.records[1];
  EXPECT_EQ(wood.heightMap_scale, 2);
  EXPECT_EQ(wood.heightMap_bias, 0.5);
  EXPECT_EQ(wood.shininess, 40);
  EXPECT_EQ(wood.normalMap, 2u);
  EXPECT_EQ(wood.specularMap, 3u);
  const Material& stone = b.records[4];
  EXPECT_EQ(stone.heightMap_scale, 0);
  EXPECT_EQ(stone.shininess, -1);
  EXPECT_EQ(stone.normalMap, 0u);
  const Material& plate = b.records[7];
  EXPECT_EQ(plate.heightMap_scale, 3);
  EXPECT_EQ(plate.heightMap_bias, 0);
  EXPECT_EQ(plate.shininess, -1);
  const Material& odd = b.records[12];
  EXPECT_EQ(odd.heightMap_scale, 0);
  EXPECT_EQ(odd.heightMap_bias, 0);
  EXPECT_EQ(odd.shininess, 0);
  // Texture 5 is a normal map with no matching colour map in the list, so no record may link to
  // it.
  for (const Material& m : b.records) EXPECT_NE(m.normalMap, 5u) << "a normal map without its colour map";
  // Only the four colour maps enter the map, each under its base name with its record index.
  EXPECT_EQ(b.names, (MaterialNames{{"Odd", 12}, {"Plate", 7}, {"Stone", 4}, {"Wood", 1}}));
  EXPECT_EQ(b.log, "");
}

// The message wording for a key written before any "!texture" line differs from the key itself,
// e.g. "specular level" or "specularBalance scale".
std::string cantSet(int line, const char* what) {
  return "Error in line: " + std::to_string(line) + "\n --- Can't set " + what + " before \"!texture\"\n";
}

struct LineCase {
  const char* name;
  std::string script;
  std::function<void(const Built&)> check;
  std::string log;
};

const LineCase kLineCases[] = {
    {"case and padding of prefix, key and value", "'[zax]  !Texture =   GLASS   \n'[ZAX] !shininess = 12",
     [](const Built& b) {
       // Key, prefix and texture name are matched without regard to case, and padding around the
       // value is trimmed. Only the selected record 10 changes, and its neighbour keeps -1.
       EXPECT_EQ(b.records[10].shininess, 12);
       EXPECT_EQ(b.records[9].shininess, -1);
       // Selecting a texture by script adds the author's spelling to the names.
       EXPECT_EQ(b.names.at("GLASS"), 10u);
     },
     ""},
    {"every number key", "'[ZAX] !texture = Sky\n'[ZAX] !heightMap_scale = 2,5\n'[ZAX] !heightMap_bias = -0.25\n"
                         "'[ZAX] !specularBalance = 0.5\n'[ZAX] !specularColorRed = 0.1\n"
                         "'[ZAX] !specularColorGreen = 0.2\n'[ZAX] !specularColorBlue = 0\n"
                         "'[ZAX] !latlongRotation = -3\n'[ZAX] !specularLevel = 1,5\n'[ZAX] !latlong = 0",
     [](const Built& b) {
       const Material& m = b.records[6];
       EXPECT_EQ(m.heightMap_scale, 2.5);
       EXPECT_EQ(m.heightMap_bias, -0.25);
       EXPECT_EQ(m.specularBalance, 0.5);
       EXPECT_DOUBLE_EQ(m.specularColorRed, 0.1);
       EXPECT_DOUBLE_EQ(m.specularColorGreen, 0.2);
       EXPECT_EQ(m.specularColorBlue, 0);
       EXPECT_EQ(m.latlongRotation, -3);
       EXPECT_EQ(m.specularLevel, 1.5);
       // A written 0 still leaves latlong at 1.
       EXPECT_EQ(m.latlong, 1);
     },
     ""},
    {"maps by line", "'[ZAX] !texture = Sky\n'[ZAX] !normalMap = bump\n'[ZAX] !specularMap = Wood-NormalMap",
     [](const Built& b) {
       // Map values are texture names looked up like "!texture": "bump" finds 8, and
       // "Wood-NormalMap" finds 2, the same map the naming convention links to Wood.
       EXPECT_EQ(b.records[6].normalMap, 8u);
       EXPECT_EQ(b.records[6].specularMap, 2u);
     },
     ""},
    {"missing maps", "'[ZAX] !texture = Sky\n'[ZAX] !normalMap = Nothing\n'[ZAX] !specularMap =",
     [](const Built& b) { EXPECT_EQ(b.records[6].normalMap, 0u); },
     "Error in line: 1\n --- Missing normalMap texture: \"Nothing\"\n"
     "Error in line: 2\n --- Missing specularMap texture: \"\"\n"},
    {"shininess 0 keeps the previous value", "'[ZAX] !texture = Wood-ColorMap-[2|0.5|40]\n'[ZAX] !shininess = 0",
     [](const Built& b) { EXPECT_EQ(b.records[1].shininess, 40); },
     "Error in line: 1\n --- !shininess = \"0\"?\n"},
    {"an unreadable specular level", "'[ZAX] !texture = Sky\n'[ZAX] !specularLevel = shiny",
     [](const Built& b) { EXPECT_EQ(b.records[6].specularLevel, 1); },
     "Error in line: 1\n --- !specularLevel = \"shiny\"?\n"},
    {"other keys take 0 from unreadable text", "'[ZAX] !texture = Wood-ColorMap-[2|0.5|40]\n'[ZAX] !heightMap_scale = x",
     [](const Built& b) { EXPECT_EQ(b.records[1].heightMap_scale, 0); }, ""},
    {"a missing texture ends the current one", "'[ZAX] !texture = Sky\n'[ZAX] !texture = Cloud\n'[ZAX] !shininess = 5",
     [](const Built& b) {
       // After a texture that is not found there is no current record, so the shininess line gets
       // the can't-set message and no record takes 5.
       for (const Material& m : b.records) EXPECT_NE(m.shininess, 5);
       EXPECT_EQ(b.names.count("Cloud"), 0u);
     },
     "Error in line: 1\n --- Missing texture: \"Cloud\"\n" + cantSet(2, "shininess")},
    {"texture 0 never matches", "'[ZAX] !texture = Zero\n'[ZAX] !texture =",
     [](const Built& b) { EXPECT_EQ(b.records[0].shininess, -1); },
     "Error in line: 0\n --- Missing texture: \"Zero\"\nError in line: 1\n --- Missing texture: \"\"\n"},
    {"unknown keys", "'[ZAX] !texture = Sky\n'[ZAX] !foo = 1\n'[ZAX] bar = 2\n'[ZAX] ! = 3\n'[ZAX] no equals sign",
     [](const Built&) {}, "Error in line: 1\n --- Unknow param: \"!foo\"\n"},
    {"blank lines do not count", "Option Explicit\r\n\r\n\r\n\r\n'[ZAX] !latlong = 1\r\n",
     [](const Built& b) {
       for (const Material& m : b.records) EXPECT_EQ(m.latlong, 0);
     },
     cantSet(1, "latlong")},
    {"a second \"=\" reads the line again with a longer key", "'[ZAX] !texture = Sky = x",
     [](const Built&) {},
     "Error in line: 0\n --- Missing texture: \"Sky = x\"\nError in line: 0\n --- Unknow param: \"!texture = Sky\"\n"},
    {"every key before \"!texture\"",
     "'[ZAX] !normalMap = Bump\n'[ZAX] !specularMap = Bump\n'[ZAX] !shininess = 1\n'[ZAX] !specularLevel = 1\n"
     "'[ZAX] !heightMap_bias = 1\n'[ZAX] !heightMap_scale = 1\n'[ZAX] !specularBalance = 1\n"
     "'[ZAX] !specularColorRed = 1\n'[ZAX] !specularColorGreen = 1\n'[ZAX] !specularColorBlue = 1\n"
     "'[ZAX] !latlong = 1\n'[ZAX] !latlongRotation = 1\n'[ZAX] !what = 1",
     [](const Built&) {},
     cantSet(0, "normalMap") + cantSet(1, "specularMap") + cantSet(2, "shininess") + cantSet(3, "specular level") +
         cantSet(4, "heightMap bias") + cantSet(5, "heightMap scale") + cantSet(6, "specularBalance scale") +
         cantSet(7, "specularColorRed scale") + cantSet(8, "specularColorGreen scale") +
         cantSet(9, "specularColorBlue scale") + cantSet(10, "latlong") + cantSet(11, "latlongRotation scale") +
         "Error in line: 12\n --- Unknow param: \"!what\"\n"},
};

// SCOPED_TRACE labels any failure with the case name. The record count is checked before each
// case's own checks, so an error never drops or adds records.
TEST(MaterialLines, EachKeyItsEffectAndItsMessage) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    const Built b = build(c.script);
    ASSERT_EQ(b.records.size(), kTextures.size());
    c.check(b);
    EXPECT_EQ(b.log, c.log);
  }
}

// A long line costs its length, not its length squared: only its first splits are read, and a
// message quotes the start of the author's text.
TEST(MaterialLines, ALongLineIsReadForItsFirstSplitsAndQuotedInPart) {
  std::string many = "'[ZAX] !a";
  for (int i = 0; i < 3000; ++i) many += "=b";
  std::string want;
  // Each '=' is tried in turn as the split, left to right, as the "second =" case shows. Split n
  // leaves the key "!a" followed by n copies of "=b", and each attempt logs its own unknown key,
  // up to kMaxMaterialSplits of them.
  for (int n = 0; n < kMaxMaterialSplits; ++n) {
    std::string key = "!a";
    for (int i = 0; i < n; ++i) key += "=b";
    want += "Error in line: 0\n --- Unknow param: \"" + key + "\"\n";
  }
  EXPECT_EQ(build(many).log, want);

  // Only the first kMaxMaterialQuote characters of the 5000-character name are quoted, followed by
  // "...".
  const std::string name(5000, 'x');
  EXPECT_EQ(build("'[ZAX] !texture = " + name).log,
            "Error in line: 0\n --- Missing texture: \"" + name.substr(0, kMaxMaterialQuote) + "...\"\n");
}

}  // namespace
