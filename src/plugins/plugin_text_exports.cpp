// Exported message, debug-text and print functions for plug-ins. Texts are formatted into
// 2048-byte buffers (longer output is cut); a formatted debug text then goes in as one piece of the
// debug text or the log, cut to that piece's size. The print functions draw in HUD space and are meant
// for ZAX_OSD and ZAX_hudDisplay; called at any other time they draw nothing, since the overlay's
// drawing state exists only while its frame is open.
#include "zax_plugin.h"

#include <cstdarg>
#include <cstdio>

#include "hud/hud_frame.h"
#include "hud/hud_markup.h"
#include "hud/hud_overlay.h"
#include "platform/platform_dialog.h"
#include "platform/platform_screen_messages.h"

namespace {

constexpr size_t kPluginTextSize = 2048;
constexpr const char* kMessageBoxTitle = "dbg::MessageBox";

void formatInto(char (&buf)[kPluginTextSize], const char* format, va_list ap) {
  buf[0] = '\0';
  if (!format) return;
  if (std::vsnprintf(buf, sizeof buf, format, ap) < 0) buf[0] = '\0';
}

// Formats the caller's arguments after `format` into `buf` (empty for a null format).
#define ZAX_FORMAT_ARGUMENTS(buf, format) \
  char buf[kPluginTextSize];              \
  do {                                    \
    va_list ap;                           \
    va_start(ap, format);                 \
    formatInto(buf, format, ap);          \
    va_end(ap);                           \
  } while (0)

void drawText(int x, int y, double size, int shadow, const char* text) {
  if (!text || !hud::hudFrameOpen()) return;
  hud::hudDrawMarkup(x, y, static_cast<float>(size), shadow != 0, text);
}

}  // namespace

extern "C" {

int ZAX_apiVersion() { return ZAX_API_VERSION; }

void ZAX_MessageBox(const char* format, ...) {
  ZAX_FORMAT_ARGUMENTS(buf, format);
  if (format) platform::showMessageBox(kMessageBoxTitle, buf);
}

void ZAX_MessageBox2(const char* text) { platform::showMessageBox(kMessageBoxTitle, text); }

void ZAX_hudDebug(const char* format, ...) {
  if (!format) return;
  ZAX_FORMAT_ARGUMENTS(buf, format);
  platform::hudDebugAppend("%s", buf);
}

void ZAX_hudDebug2(const char* text) {
  platform::hudDebugAppendText(text);
}

void ZAX_hudDebugLong(const char* format, ...) {
  if (!format) return;
  ZAX_FORMAT_ARGUMENTS(buf, format);
  platform::hudLogAppend("%s", buf);
}

void ZAX_hudDebugLong2(const char* text) {
  platform::hudLogAppendText(text);
}

void ZAX_printf(int x, int y, double size, int shadow, const char* format, ...) {
  if (!format) return;
  ZAX_FORMAT_ARGUMENTS(buf, format);
  drawText(x, y, size, shadow, buf);
}

// The text is drawn as it stands (markup, no formatting); the parser reads at most its
// working-copy size of it.
void ZAX_printf2(int x, int y, double size, int shadow, const char* text) { drawText(x, y, size, shadow, text); }

}  // extern "C"
