// Drawing the on-screen messages and the debug texts that the module queued (platform_screen_messages).
#include <cstring>

#include "hud/hud_markup.h"
#include "hud/hud_overlay.h"
#include "platform/platform_screen_messages.h"

namespace hud {

namespace {
// The rows of text a message covers: one line of its size (the text blocks' pitch) and its shadow.
double lineHeight(float size) { return 11.5 * size + 2.0; }
// Messages whose anchors are this close across would run into each other.
constexpr int kStackReach = 540;

struct Placed {
  int x;
  double bottom, top;
};

// The height at which a message is drawn: its own, unless a message drawn before it in this frame
// covers those rows; then just below the lowest such message, and again below any it meets there.
double placeMessage(const platform::QueuedMessage& m, const Placed* placed, int count) {
  const double h = lineHeight(m.size);
  double y = m.y;
  for (int pass = 0; pass <= count; ++pass) {
    bool moved = false;
    for (int k = 0; k < count; ++k) {
      const Placed& p = placed[k];
      const int dx = m.x > p.x ? m.x - p.x : p.x - m.x;
      if (dx < kStackReach && y < p.top && y + h > p.bottom) {
        y = p.bottom - h;
        moved = true;
      }
    }
    if (!moved) break;
  }
  return y;
}
}  // namespace

void drawMessages(double nowMs) {
  static Placed placed[platform::kMaxMessages];
  platform::removeExpiredMessages(nowMs);
  int drawn = 0;
  platform::QueuedMessage m;
  for (int i = 0; platform::queuedMessage(i, m); ++i) {
    const double y = placeMessage(m, placed, drawn);
    hudDrawMarkup(m.x, y, m.size, m.shadow, m.text);
    placed[drawn++] = Placed{m.x, y, y + lineHeight(m.size)};
  }
}

void drawDebugBlock(int top, const char* text) {
  if (!text) return;
  constexpr size_t kRowChars = 80;
  constexpr int kRowsMax = 220;
  char row[kRowChars + 1];
  const char* p = text;
  for (int i = 0; i < kRowsMax && *p; ++i) {
    size_t n = 0;
    while (n < kRowChars && p[n] && p[n] != '\n') ++n;
    std::memcpy(row, p, n);
    row[n] = '\0';
    hudDrawMarkup(500, top - 13 * (i + 1), 1.2f, false, row);
    p += n;
    if (*p == '\n') ++p;
  }
}

}  // namespace hud
