#pragma once
// The texts the module puts on the player's screen, as a facility every layer can write into (like
// the message box): the queue of timed on-screen messages and the two debug texts, the frame debug
// text (shown while the menu is open) and the debug log text (its last 30 lines). The overlay draws
// them. Rendering thread only.
#include <cstddef>

namespace platform {

// --- Messages ---
constexpr int kMaxMessages = 100;
constexpr size_t kMessageTextMax = 1023;

// Queues a message in HUD markup at (x, y) for durationMs (dropped when 100 are queued).
void hudMessage(int x, int y, float size, bool shadow, unsigned durationMs, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 6, 7)))
#endif
    ;
void clearMessages();
int messageCount();
// A queued message as it will be drawn (expiry on the message clock).
struct QueuedMessage {
  int x, y;
  float size;
  bool shadow;
  double expiry;
  const char* text;
};
bool queuedMessage(int index, QueuedMessage& out);
// Removes the messages whose expiry is not later than nowMs; the others keep their order.
void removeExpiredMessages(double nowMs);

// The clock of the messages' expiry: milliseconds of the performance counter unless a test installs
// its own (null restores it).
double messageNowMs();
void setMessageClock(double (*nowMs)());

// --- Debug texts ---
constexpr size_t kDebugTextSize = 8192;      // at most 8191 characters
constexpr int kDebugLogLines = 30;
constexpr size_t kDebugPieceSize = 2000;     // one formatted append to the frame text, cut to 1999
constexpr size_t kDebugLogPieceSize = 4000;  // one formatted append to the log, cut to 3999

void hudDebugAppend(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void hudLogAppend(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// The same without formatting: the text is appended as it stands (cut where the buffer ends).
void hudDebugAppendText(const char* text);
void hudLogAppendText(const char* text);
void clearDebugLog();
const char* frameDebugText();
const char* debugLogText();
void clearFrameDebugText();

}  // namespace platform
