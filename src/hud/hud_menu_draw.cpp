// Drawing of the current menu list: the breadcrumb of entered rows and the rows themselves.
#include <cstdio>
#include <cstring>

#include "hud/hud_frame.h"
#include "hud/hud_markup.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_overlay.h"

namespace hud {

namespace {
constexpr int kBreadcrumbDepth = 7;
constexpr size_t kBreadcrumbBytes = 2048;
// The string menuBreadcrumb returns points into this one buffer, so it stays valid only until the
// next call.
char g_breadcrumb[kBreadcrumbBytes];

// Stops at the first row with the plain back colour: the callback stores true and returns false to
// end the walk. Lists without such a row get no breadcrumb.
bool hasPlainBackRow(MenuList list) {
  bool found = false;
  menuWalk(
      list,
      [](CMenuBase* row, int, void* ctx) {
        if (row->getColour() == kColourPlainBack) {
          *static_cast<bool*>(ctx) = true;
          return false;
        }
        return true;
      },
      &found);
  return found;
}
}  // namespace

const char* menuBreadcrumb() {
  // Built backwards from the end of the buffer: innermost entry last.
  char* const end = g_breadcrumb + kBreadcrumbBytes - 1;
  *end = '\0';
  char* start = end;
  if (!currentList || !hasPlainBackRow(currentList)) return start;
  char separator[] = " #c077#\x95#c777# ";
  // The digit is lowered by 2 after each separator is written, never below '0', so separators
  // farther from the end read 7, 5, 3, 1, 0.
  char* red = std::strchr(separator + 8, '7');  // red digit of the second colour code
  int depth = 0;
  for (CMenuBase* e = navStack; e && depth < kBreadcrumbDepth; e = e->next, ++depth) {
    if (depth > 0) {
      size_t n = std::strlen(separator);
      // Stops once a separator no longer fits in front of start; hudStripMarkup gets the buffer
      // start as its bound and returns the new start.
      if (static_cast<size_t>(start - g_breadcrumb) < n) break;
      start -= n;
      std::memcpy(start, separator, n);
      if (*red > '0') *red = *red - 2 < '0' ? '0' : static_cast<char>(*red - 2);
    }
    start = hudStripMarkup(e->getText(), g_breadcrumb, start);
  }
  return start;
}

void menuDraw() {
  if (!currentList) return;
  const char* path = menuBreadcrumb();
  if (*path) {
    const HostScreen& s = hostScreen();
    // A zero height gives aspect 1.0. Wide screens such as 1920x1080 (1.78) draw the breadcrumb at
    // y 570, narrower ones such as 4:3 (1.33) at 610.
    double aspect = s.logicalHeight() ? double(s.logicalWidth()) / s.logicalHeight() : 1.0;
    char text[kBreadcrumbBytes + 16];
    std::snprintf(text, sizeof text, "#c317777#%s", path);
    hudPrintText(10, aspect > 1.6 ? 570 : 610, 1.3f, true, text);
  }
  setMarkedPosition(nullptr);
  int visibleRow = 0;
  menuWalk(
      currentList,
      [](CMenuBase* row, int i, void* ctx) {
        int& r = *static_cast<int*>(ctx);
        if (!row->isVisible()) return true;
        const char* text = row->getText();
        if (!text) return false;
        if (std::strncmp(text, "#@25", 4) == 0) {
          if (CMenuValueReal* real = asValueRealRow(row)) setMarkedPosition(real->hostPosition);
        }
        // selectedIndex counts every row of the list, hidden ones included, while r counts only
        // the lines drawn.
        bool selected = i == selectedIndex;
        hudDrawMenuLine(r, text, row->getColour(), selected);
        if (selected) drawInfoAndHelp(row->getHelp());
        ++r;
        return true;
      },
      &visibleRow);
}

}  // namespace hud
