// The message queue and the two debug texts.
#include "platform/platform_screen_messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform_clock.h"

namespace platform {

namespace {

struct Message {
  int x, y;
  float size;
  bool shadow;
  double expiry;
  char text[kMessageTextMax + 1];
};

Message gMessages[kMaxMessages];
int gMessageCount = 0;
double (*gNowMs)() = nullptr;

char gFrameDebug[kDebugTextSize];
size_t gFrameDebugLen = 0;
char gDebugLog[kDebugTextSize];
size_t gDebugLogLen = 0;

// Appends piece to a debug text, cut so that the text stays within kDebugTextSize - 1 characters.
void appendCut(char* text, size_t& len, const char* piece) {
  const size_t room = kDebugTextSize - 1 - len;
  const size_t n = strnlen(piece, room);
  std::memcpy(text + len, piece, n);
  len += n;
  text[len] = '\0';
}

}  // namespace

double messageNowMs() { return gNowMs ? gNowMs() : perfCounterMs(); }
void setMessageClock(double (*nowMs)()) { gNowMs = nowMs; }

void hudMessage(int x, int y, float size, bool shadow, unsigned durationMs, const char* format,
                ...) {
  if (!format || gMessageCount >= kMaxMessages) return;
  Message& m = gMessages[gMessageCount];
  va_list ap;
  va_start(ap, format);
  int r = std::vsnprintf(m.text, sizeof m.text, format, ap);
  va_end(ap);
  if (r < 0) m.text[0] = '\0';
  m.x = x;
  m.y = y;
  m.size = size;
  m.shadow = shadow;
  m.expiry = messageNowMs() + static_cast<double>(durationMs);
  ++gMessageCount;
}

void clearMessages() { gMessageCount = 0; }

int messageCount() { return gMessageCount; }

bool queuedMessage(int index, QueuedMessage& out) {
  if (index < 0 || index >= gMessageCount) return false;
  const Message& m = gMessages[index];
  out = QueuedMessage{m.x, m.y, m.size, m.shadow, m.expiry, m.text};
  return true;
}

void removeExpiredMessages(double nowMs) {
  int i = 0;
  while (i < gMessageCount) {
    if (gMessages[i].expiry > nowMs) {
      ++i;
      continue;
    }
    // The later records move up and the walk goes on with the one that took its place.
    std::memmove(&gMessages[i], &gMessages[i + 1], sizeof(Message) * (gMessageCount - i - 1));
    --gMessageCount;
  }
}

void hudDebugAppendText(const char* text) {
  if (text) appendCut(gFrameDebug, gFrameDebugLen, text);
}

void hudLogAppendText(const char* text) {
  if (!text) return;
  // Keep the text after the 30th newline counted from the end.
  int newlines = 0;
  for (size_t i = gDebugLogLen; i-- > 0;) {
    if (gDebugLog[i] == '\n' && ++newlines == kDebugLogLines) {
      const size_t keep = gDebugLogLen - (i + 1);
      std::memmove(gDebugLog, gDebugLog + i + 1, keep);
      gDebugLogLen = keep;
      gDebugLog[keep] = '\0';
      break;
    }
  }
  appendCut(gDebugLog, gDebugLogLen, text);
}

void hudDebugAppend(const char* format, ...) {
  if (!format) return;
  char piece[kDebugPieceSize];
  va_list ap;
  va_start(ap, format);
  int r = std::vsnprintf(piece, sizeof piece, format, ap);
  va_end(ap);
  if (r >= 0) hudDebugAppendText(piece);
}

void hudLogAppend(const char* format, ...) {
  if (!format) return;
  char piece[kDebugLogPieceSize];
  va_list ap;
  va_start(ap, format);
  int r = std::vsnprintf(piece, sizeof piece, format, ap);
  va_end(ap);
  if (r >= 0) hudLogAppendText(piece);
}

void clearDebugLog() {
  gDebugLogLen = 0;
  gDebugLog[0] = '\0';
}

const char* frameDebugText() { return gFrameDebug; }
const char* debugLogText() { return gDebugLog; }

void clearFrameDebugText() {
  gFrameDebugLen = 0;
  gFrameDebug[0] = '\0';
}

}  // namespace platform
