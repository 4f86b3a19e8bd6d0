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
  HFONT font = CreateFontA(-22, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, "Tahoma");
  HGDIOBJ oldFont = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  bool drewSomething = false;
  for (int i = 0; i < kFontGlyphs; ++i) {
    char c = char(kFontFirstByte + i);
    SIZE size{};
    GetTextExtentPoint32A(dc, &c, 1, &size);
    int adv = size.cx > 0 ? size.cx : tm.tmAveCharWidth;
    atlas->advance[i] = adv < kFontCell ? adv : kFontCell;
    int cx = (i % kFontColumns) * kFontCell, cy = (i / kFontColumns) * kFontCell;
    int top = cy + kFontCell - kFontBaseline - tm.tmAscent;
    drewSomething |= TextOutA(dc, cx, top, &c, 1) != 0;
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
