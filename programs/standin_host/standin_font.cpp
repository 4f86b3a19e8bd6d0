#include "standin_font.h"

#include <windows.h>

#include <cstring>

namespace standin {

bool buildFontAtlas(FontAtlas* atlas) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = kFontAtlasWidth;
  bi.bmiHeader.biHeight = -kFontTextureHeight;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return false;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp || !bits) {
    DeleteDC(dc);
    return false;
  }
  HGDIOBJ oldBmp = SelectObject(dc, bmp);
  std::memset(bits, 0, std::size_t(kFontAtlasWidth) * kFontTextureHeight * 4);
  // A positive height asks for the line (ascent + descent), not the em.
  HFONT font = CreateFontA(kFontLineTexels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                           OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS,
                           kFontFace);
  HGDIOBJ oldFont = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  char face[LF_FACESIZE] = {};
  GetTextFaceA(dc, sizeof face, face);
  atlas->face = face;
  atlas->ascentTexels = tm.tmAscent;
  atlas->descentTexels = tm.tmDescent;
  // The line ends at the cell's bottom (a taller face loses the top of its leading).
  const int lineTop = kFontCell - tm.tmHeight;
  bool drewSomething = false;
  for (int i = 0; i < kFontGlyphs; ++i) {
    char c = char(kFontFirstByte + i);
    SIZE size{};
    GetTextExtentPoint32A(dc, &c, 1, &size);
    int adv = size.cx > 0 ? size.cx : tm.tmAveCharWidth;
    atlas->advance[i] = float(adv < kFontCell ? adv : kFontCell) / kFontTexelsPerUnit;
    const UINT code = static_cast<unsigned char>(c);
    ABC abc{};
    const int ink = GetCharABCWidthsA(dc, code, code, &abc) ? abc.abcA + int(abc.abcB) : adv;
    const int right = (ink > adv ? ink : adv) + 1;
    atlas->inkRight[i] = right < kFontCell - kFontGlyphLeft - 1 ? right : kFontCell - kFontGlyphLeft - 1;
    int cx = (i % kFontColumns) * kFontCell, cy = (i / kFontColumns) * kFontCell;
    drewSomething |= TextOutA(dc, cx + kFontGlyphLeft, cy + lineTop, &c, 1) != 0;
  }
  GdiFlush();
  atlas->rgba.assign(std::size_t(kFontAtlasWidth) * kFontTextureHeight * 4, 0);
  const std::uint8_t* src = static_cast<const std::uint8_t*>(bits);
  for (std::size_t p = 0; p < std::size_t(kFontAtlasWidth) * kFontTextureHeight; ++p) {
    std::uint8_t b = src[p * 4], g = src[p * 4 + 1], r = src[p * 4 + 2];
    std::uint8_t a = r > g ? (r > b ? r : b) : (g > b ? g : b);
    atlas->rgba[p * 4 + 0] = 255;
    atlas->rgba[p * 4 + 1] = 255;
    atlas->rgba[p * 4 + 2] = 255;
    atlas->rgba[p * 4 + 3] = a;
  }
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBmp);
  if (font) DeleteObject(font);
  DeleteObject(bmp);
  DeleteDC(dc);
  return drewSomething;
}

}  // namespace standin
