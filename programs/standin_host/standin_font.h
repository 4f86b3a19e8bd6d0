#pragma once
// The host's bitmap font: a glyph atlas drawn with GDI for the bytes 32..255, 16 x 14 cells of
// 32 x 32 texels, white with the glyph coverage in alpha, and each glyph's advance.
//
// Glyph lists draw in font units, the units the module scales into its overlay space (a text of
// size 1 on a 1024 x 640 screen draws 0.75 overlay units per font unit). The overlay's layout is
// made for the host's font at that scale: its menu rows and help lines are 11.5 x size overlay units
// apart, 15.3 font units at that scale, so a line of the font is 15 units high; a row's label, at
// three quarters of the row's size, fits right-aligned in a 165-unit field, and a help line of 90
// characters ends before the information lines that sit right-aligned beside it. A narrow face 15
// units high (an em of about 13 units) meets all three. Two texels per font unit, and mipmaps, keep
// the glyphs whole at the sizes the menu draws them (labels at about half a texel per pixel).
#include <cstdint>
#include <string>
#include <vector>

namespace standin {

inline constexpr int kFontFirstByte = 32;
inline constexpr int kFontGlyphs = 224;
inline constexpr int kFontCell = 32;  // texels
inline constexpr int kFontColumns = 16;
inline constexpr int kFontAtlasWidth = kFontColumns * kFontCell;                        // 512
inline constexpr int kFontAtlasHeight = (kFontGlyphs / kFontColumns) * kFontCell;       // 448 (uploaded as 512)
inline constexpr int kFontTextureHeight = 512;
inline constexpr int kFontTexelsPerUnit = 2;
// The face's line (ascent + descent) in texels: 15 font units. In its cell a glyph's line ends at
// the bottom and its origin lies kFontGlyphLeft texels from the left; the glyph list's origin is
// the bottom of the line, so a line of text stands on y (its baseline 3 units above), inside the
// menu's highlight bar, which spans y + 1 to y + 21 overlay units on a 4:3 screen.
inline constexpr int kFontLineTexels = 30;
inline constexpr int kFontGlyphLeft = 2;
// From Debian's fonts-dejavu-core, which Wine finds through fontconfig; where it is missing GDI
// substitutes another face, and the trace's font record names it.
inline constexpr const char* kFontFace = "DejaVu Sans Condensed";

struct FontAtlas {
  std::vector<std::uint8_t> rgba;  // kFontAtlasWidth x kFontTextureHeight, top row first
  float advance[kFontGlyphs] = {};  // font units
  // Texels from the glyph's origin to the right end of its ink (at least its advance), plus one.
  int inkRight[kFontGlyphs] = {};
  std::string face;                 // the face GDI used
  int ascentTexels = 0, descentTexels = 0;
};

// False when GDI cannot draw the glyphs.
bool buildFontAtlas(FontAtlas* atlas);

}  // namespace standin
