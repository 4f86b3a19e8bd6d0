#pragma once
// The host's bitmap font: a glyph atlas drawn with GDI for the bytes 32..255, 16 x 14 cells of
// 32 x 32 pixels, white with the glyph coverage in alpha, and each glyph's advance in pixels.
#include <cstdint>
#include <vector>

namespace standin {

inline constexpr int kFontFirstByte = 32;
inline constexpr int kFontGlyphs = 224;
inline constexpr int kFontCell = 32;
inline constexpr int kFontColumns = 16;
inline constexpr int kFontAtlasWidth = kFontColumns * kFontCell;                        // 512
inline constexpr int kFontAtlasHeight = (kFontGlyphs / kFontColumns) * kFontCell;       // 448 (uploaded as 512)
inline constexpr int kFontTextureHeight = 512;
inline constexpr int kFontBaseline = 8;  // pixels from the cell's bottom to the text baseline

struct FontAtlas {
  std::vector<std::uint8_t> rgba;  // kFontAtlasWidth x kFontTextureHeight, top row first
  int advance[kFontGlyphs] = {};
};

// False when GDI cannot draw the glyphs.
bool buildFontAtlas(FontAtlas* atlas);

}  // namespace standin
