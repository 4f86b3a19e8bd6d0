/*
 * Parses the HUD markup into plain runs, colours and aligned fields, and draws the runs with raw
 * GL through the host's glyph display lists. parseMarkup walks a string once and hands each run
 * and colour to a MarkupSink; GlSink forwards them to hudDrawRun and hudMeasureRun, which get a
 * run's width from how far the lists move the model-view matrix. Menu rows pass through
 * hudDrawMenuLine, parseLinePrefix, hudPrintText and hudDrawMarkup, and share menuTop and
 * lineSelected with the "#@" code so that the selected row updates previewCode. hudStripMarkup
 * walks the same codes twice, first to count and then to copy.
 */
#include "hud/hud_markup.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "hud/hud_frame.h"
#include "hud/hud_gl.h"
#include "platform/platform_gl.h"

namespace hud {

// Set only by hudDrawMenuLine around the printing of a selected row; parseMarkup's "#@" code reads
// it.
bool lineSelected = false;
char previewCode[2] = {'0', '0'};
bool previewCodeChanged = false;
// Reset at row 0 and then moved by each row's line prefix, so the rows of one menu must be drawn
// in order, starting with row 0.
int menuTop = 580;

namespace {

// The cap also keeps v * 10 far from overflowing a long.
constexpr long kFieldMax = 10000000;  // a field wider than this is cut to it

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // An upper-case digit counts as 0, so "#cFFF#" gives opaque black.
  return 0;  // upper case and anything else
}

// Leading decimal digits, saturated.
long fieldWidth(const char* s, size_t n) {
  // Digits are read up to the first non-digit, so "12x" gives 12 and an empty field gives 0.
  long v = 0;
  for (size_t i = 0; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > kFieldMax) v = kFieldMax;
  }
  return v;
}

}  // namespace

void colourFromDigits(const char* d, size_t n, uint8_t rgba[4]) {
  // Digits past n read as 0. For example, n = 1 with "f" gives red with alpha 0.
  auto digit = [&](size_t i) { return i < n ? hexDigit(d[i]) : 0; };
  const bool rgb = (n == 3 || n == 6);
  const bool wide = n >= 5;
  const int components = rgb ? 3 : 4;
  for (int c = 0; c < components; ++c) {
    // Short form: each digit is repeated, so "f80" gives 15*17=255, 8*17=136, 0 and then alpha
    // 255. Long form takes digit pairs: "ff8800" gives the same colour. With n = 5 or 7 the long
    // form is used with a fourth component built from missing (zero) digits.
    int v = wide ? digit(2 * c) * 16 + digit(2 * c + 1) : digit(c) * 17;
    rgba[c] = static_cast<uint8_t>(v);
  }
  if (rgb) rgba[3] = 255;
}

double parseMarkup(double x, double y, float size, bool shadow, const char* s, size_t n,
                   MarkupSink& sink) {
  if (!s) return 0.0;
  // From here on, every index stays below the real string length, so nothing at or past text + n
  // is read.
  n = strnlen(s, n);
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t runStart = 0;
  size_t cut = kNone;  // an unknown code cut the pending run here
  double last = 0.0;
  // After an unknown code, the pending run ends at its first "#" rather than at the current code.
  auto runEnd = [&](size_t at) { return cut != kNone ? cut : at; };
  // Draws s[runStart, end) at px and keeps its width in last. Callers add the width to x so that
  // the next run starts after this one.
  auto drawPending = [&](size_t at, double px) {
    size_t e = runEnd(at);
    last = sink.drawRun(px, y, size, shadow, s + runStart, e - runStart);
    return last;
  };
  size_t i = 0;
  while (i < n) {
    if (s[i] != '#') {
      ++i;
      continue;
    }
    const size_t at = i;
    if (i + 1 >= n) {  // a "#" at the very end ends the run, nothing follows
      if (cut == kNone) cut = at;
      i = n;
      break;
    }
    const char code = s[i + 1];
    switch (code) {
      case '#':
        x += drawPending(at, x);
        // For example, "a##b" draws "a" and then "#b".
        runStart = i + 1;  // the second "#" is drawn as text
        cut = kNone;
        i += 2;
        break;
      case '.':
      case '+':
      case '-':
        x += drawPending(at, x);
        if (code == '+') {
          // For example, size 4 becomes about 5.33 and the text moves 2 units up; "#-" at 4 gives
          // 3 and moves it 2 down.
          size = size / 0.75f;
          y -= 2;
        } else if (code == '-') {
          size = size * 0.75f;
          y += 2;
        }
        runStart = i + 2;
        cut = kNone;
        i += 2;
        break;
      case 'c': {
        x += drawPending(at, x);
        // The colour's digits run up to the next "#" or to the end.
        size_t j = i + 2;
        while (j < n && s[j] != '#') ++j;
        uint8_t rgba[4];
        colourFromDigits(s + i + 2, j - (i + 2), rgba);
        sink.setColour(rgba[0], rgba[1], rgba[2], rgba[3]);
        if (j >= n) return last;  // ran into the end: nothing after it is read
        runStart = j + 1;
        cut = kNone;
        i = j + 1;
        break;
      }
      case 'r':
      case 'm':
      case 'l': {
        size_t j = i + 2;
        while (j < n && s[j] != '#') ++j;
        // Only the field width moves x, not the run's own width. These codes draw the pending run
        // themselves instead of calling drawPending.
        const long field = fieldWidth(s + i + 2, j - (i + 2));
        x += static_cast<double>(field);
        const size_t e = runEnd(at);
        const char* run = s + runStart;
        const size_t len = e - runStart;
        if (code == 'l') {
          last = sink.drawRun(x - static_cast<double>(field), y, size, shadow, run, len);
        } else {
          const double w = sink.measureRun(size, run, len);
          // Example: x starts at 100 and the code is "#m40#" with a run 10 wide. x becomes 140 and
          // px = 140 - 5 - 20 = 115, so the run covers 115 to 125, centred on 120. "#r40#" would
          // place it at 130.
          const double px = code == 'r' ? x - w : x - w / 2 - static_cast<double>(field / 2);
          last = sink.drawRun(px, y, size, shadow, run, len);
        }
        if (j >= n) return last;
        runStart = j + 1;
        cut = kNone;
        i = j + 1;
        break;
      }
      case '@': {
        if (lineSelected) {
          // The two characters after "#@" become the code; a character that is past the end
          // becomes '0'.
          previewCode[0] = i + 2 < n ? s[i + 2] : '0';
          previewCode[1] = i + 3 < n ? s[i + 3] : '0';
          previewCodeChanged = true;
        }
        // An incomplete "#@XY" at the end stops the parse; the pending run is not drawn.
        if (i + 4 > n) return last;
        runStart = i + 4;
        cut = kNone;
        i += 4;
        break;
      }
      default:
        // Unknown code: the run ends at this "#" and is drawn with the next code; the text from
        // here to that code is not drawn. Parsing goes on at the character after the "#".
        if (cut == kNone) cut = at;
        i += 1;
        break;
    }
  }
  // Draws whatever run is still pending at the final x.
  return drawPending(n, x);
}

// --- Drawing with the host's font ---

void glyphScale(float size, float& sx, float& sy) {
  // Sizes are relative to a 1024 x 640 screen. For example, size 4 on a 2048-wide screen gives sx
  // = 4 * 0.75 * 1024 / 2048 = 1.5.
  const HostScreen& hs = hostScreen();
  sx = size * 0.75f * 1024.0f / static_cast<float>(hs.width);
  sy = size * 0.75f * 640.0f / static_cast<float>(hs.height);
}

namespace {

// Calls the glyph lists for the run and returns the distance they moved the model-view matrix, in
// HUD units. Adding the x and y translation parts keeps the measure the same on a quarter-turned
// overlay.
double callListsMeasured(platform::RealPointers& g, float sx, const char* run, size_t n) {
  // The -1 and +1 translations cancel out. The difference between the two readings is one local
  // unit in matrix terms, so dividing the lists' movement by it and multiplying by sx gives HUD
  // units. A degenerate unit of 0 gives a width of 0.
  float a[16], b[16], c[16];
  g.glTranslatef(-1.0f, 0.0f, 0.0f);
  g.glGetFloatv(glc::kModelviewMatrix, a);
  g.glTranslatef(1.0f, 0.0f, 0.0f);
  g.glGetFloatv(glc::kModelviewMatrix, b);
  const double unit = std::fabs(double(b[12] - a[12]) + double(b[13] - a[13]));
  const double k = unit > 0.0 ? sx / unit : 0.0;
  g.glCallLists(static_cast<int32_t>(n), glc::kUnsignedByte, run);
  g.glGetFloatv(glc::kModelviewMatrix, c);
  return std::fabs(double(c[12] - b[12]) + double(c[13] - b[13])) * k;
}

// A run longer than the parser's limit is cut to kParseCopySize - 1 bytes.
size_t runLength(size_t n) { return n < kParseCopySize ? n : kParseCopySize - 1; }

class GlSink : public MarkupSink {
 public:
  double measureRun(float size, const char* run, size_t n) override {
    return hudMeasureRun(size, run, n);
  }
  double drawRun(double x, double y, float size, bool shadow, const char* run,
                 size_t n) override {
    return hudDrawRun(x, y, size, shadow, run, n);
  }
  void setColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override {
    platform::real().glColor4ub(r, g, b, a);
  }
};

}  // namespace

double hudMeasureRun(float size, const char* run, size_t n) {
  if (!run || n == 0) return 0.0;
  n = runLength(n);
  platform::RealPointers& g = platform::real();
  float sx, sy;
  glyphScale(size, sx, sy);
  g.glDisable(glc::kAlphaTest);
  g.glDisable(glc::kBlend);
  g.glDisable(glc::kTexture2D);
  g.glDisable(glc::kLighting);
  // The depth test always fails and the run is moved far off screen, so the lists only move the
  // matrix and nothing is drawn. The push and pop calls put the matrix back.
  g.glDepthFunc(glc::kNever);
  g.glPushMatrix();
  g.glTranslatef(0.0f, -10000.0f, 0.0f);
  g.glPushAttrib(glc::kListBit);
  g.glListBase(static_cast<uint32_t>(-31));
  g.glScalef(sx, sy, sx);
  const double w = callListsMeasured(g, sx, run, n);
  g.glPopAttrib();
  g.glPopMatrix();
  return w;
}

double hudDrawRun(double x, double y, float size, bool shadow, const char* run, size_t n) {
  // The position (-1, -1) asks for a measurement only.
  if (x == -1.0 && y == -1.0) return hudMeasureRun(size, run, n);
  // An empty run leaves no mark and moves nothing.
  if (!run || n == 0) return 0.0;
  n = runLength(n);
  platform::RealPointers& g = platform::real();
  float sx, sy;
  glyphScale(size, sx, sy);
  g.glDisable(glc::kAlphaTest);
  g.glDisable(glc::kBlend);
  g.glDisable(glc::kTexture2D);
  g.glDisable(glc::kLighting);
  // Always passing the depth test puts the text over the host's picture.
  g.glDepthFunc(glc::kAlways);
  auto glyphState = [&] {
    g.glBindTexture(glc::kTexture2D, 1);
    g.glEnable(glc::kTexture2D);
    g.glAlphaFunc(glc::kGreater, 0.1f);
    g.glEnable(glc::kAlphaTest);
    g.glBlendFunc(glc::kOne, glc::kOneMinusSrcAlpha);
    g.glEnable(glc::kBlend);
  };
  // The shadow pass leaves the same state behind as the main pass sets up, so without a shadow it
  // is skipped entirely.
  if (shadow) {
    // Some drivers (Mesa 22) lose the colour when a nested attribute pop sits inside the colour's
    // push, so the text colour is also put back by hand.
    float colour[4];
    g.glGetFloatv(glc::kCurrentColor, colour);
    g.glPushAttrib(glc::kCurrentBit);
    g.glColor4ub(0, 0, 0, 255);
    glyphState();
    g.glPushMatrix();
    g.glTranslatef(static_cast<float>(x + 1), static_cast<float>(y + 1), 0.0f);
    g.glPushAttrib(glc::kListBit);
    g.glListBase(static_cast<uint32_t>(-31));
    g.glScalef(sx, sy, sx);
    g.glCallLists(static_cast<int32_t>(n), glc::kUnsignedByte, run);
    g.glPopAttrib();
    g.glPopMatrix();
    // These are turned off again so the main pass's glyphState starts from the same state as it
    // does without a shadow.
    g.glDisable(glc::kAlphaTest);
    g.glDisable(glc::kBlend);
    g.glDisable(glc::kTexture2D);
    g.glPopAttrib();  // the text colour comes back
    g.glColor4fv(colour);
  }
  glyphState();
  g.glPushMatrix();
  g.glTranslatef(static_cast<float>(x), static_cast<float>(y), 0.0f);
  g.glPushAttrib(glc::kListBit);
  g.glListBase(static_cast<uint32_t>(-31));
  g.glScalef(sx, sy, sx);
  const double w = callListsMeasured(g, sx, run, n);
  g.glPopAttrib();
  g.glPopMatrix();
  g.glDisable(glc::kAlphaTest);
  g.glDisable(glc::kTexture2D);
  return w;
}

double hudDrawMarkup(double x, double y, float size, bool shadow, const char* text) {
  if (!text) return 0.0;
  GlSink sink;
  // strnlen in parseMarkup stops at the terminator, so kParseCopySize - 1 is only an upper bound.
  return parseMarkup(x, y, size, shadow, text, kParseCopySize - 1, sink);
}

void hudPrint(int x, int y, float size, bool shadow, const char* format, ...) {
  if (!format) return;
  char buf[kFormatBufferSize];
  va_list ap;
  va_start(ap, format);
  int r = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  // A formatting error draws an empty string; output longer than the buffer is cut by vsnprintf.
  if (r < 0) buf[0] = '\0';
  hudDrawMarkup(x, y, size, shadow, buf);
}

size_t formatLiteral(const char* text, char* out, size_t cap) {
  if (cap == 0) return 0;
  size_t o = 0;
  if (text) {
    for (size_t i = 0; text[i] && o + 1 < cap; ++i) {
      out[o++] = text[i];
      // text[i + 1] is read only when text[i] is a '%' and not the terminator. For example, "50%%
      // off" becomes "50% off" while "%d" is kept as it is.
      if (text[i] == '%' && text[i + 1] == '%') ++i;
    }
  }
  out[o] = '\0';
  return o;
}

void hudPrintText(int x, int y, float size, bool shadow, const char* text) {
  if (!text) return;
  char buf[kFormatBufferSize];
  formatLiteral(text, buf, sizeof buf);
  hudDrawMarkup(x, y, size, shadow, buf);
}

void hudFillQuad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
  platform::RealPointers& g = platform::real();
  g.glBegin(glc::kQuads);
  g.glVertex2f(x0, y0);
  g.glVertex2f(x1, y1);
  g.glVertex2f(x2, y2);
  g.glVertex2f(x3, y3);
  g.glEnd();
}

// --- Menu rows and text blocks ---

namespace {

// atoi over [s, e): optional sign and digits, saturated.
int boundedInt(const char* s, const char* e) {
  bool neg = false;
  // For example, the prefix "\-8#4\" gives dy = -8 and after = 4. Values are capped at 100000 in
  // magnitude.
  if (s < e && (*s == '-' || *s == '+')) neg = *s++ == '-';
  long v = 0;
  while (s < e && *s >= '0' && *s <= '9') {
    v = v * 10 + (*s++ - '0');
    if (v > 100000) v = 100000;
  }
  return static_cast<int>(neg ? -v : v);
}

double aspect() {
  const HostScreen& hs = hostScreen();
  return static_cast<double>(hs.logicalWidth()) / static_cast<double>(hs.logicalHeight());
}

}  // namespace

const char* parseLinePrefix(const char* text, int& dy, int& after) {
  dy = 0;
  after = 0;
  if (!text || text[0] != '\\') return text;
  const char* body = text + 1;
  const char* close = std::strchr(body, '\\');
  const char* end = close ? close : body + std::strlen(body);
  const char* hash = static_cast<const char*>(std::memchr(body, '#', end - body));
  // The search for "#" is limited to the prefix, so a "#" in the row's own text is never taken as
  // the after value.
  dy = boundedInt(body, hash ? hash : end);
  if (hash) after = boundedInt(hash + 1, end);
  return close ? close + 1 : end;
}

void hudDrawMenuLine(int row, const char* text, uint32_t colour, bool selected) {
  const double a = aspect();
  float s = a < 1.3366666666666667 ? 1.71125f : 1.665f;
  // h is negative: it is int(1.71125 * -11.5) = -19 below about 4:3, and int(1.665 * -11.5) = -19
  // otherwise. Row y is menuTop + row * h.
  int h = static_cast<int>(s * -23.0f * 0.5f);
  if (row == 0) menuTop = 580;
  if (a > 1.6) {
    // Above 1.6, h is still worked out from 1.665, so it becomes -19 + 1 = -18 while the text size
    // grows to 1.85.
    if (row == 0) menuTop = 540;
    h += 1;
    s = 1.85f;
  }
  lineSelected = false;
  int dy = 0, after = 0;
  const char* body = parseLinePrefix(text, dy, after);
  menuTop += dy;
  platform::RealPointers& g = platform::real();
  if (selected) {
    g.glColor4ub(160, 160, 160, 255);
    // The highlight goes from the previous row's line to this row's line, with 2 and 1 units of
    // offset.
    const float top = static_cast<float>(menuTop + (row - 1) * h + 2);
    const float bottom = static_cast<float>(menuTop + row * h + 1);
    hudFillQuad(10, top, 418, top, 418, bottom, 10, bottom);
    g.glColor4ub(255, 255, 40, 255);
    lineSelected = true;
  } else {
    // The colour 0xRRGGBB is split into bytes, and the row is always opaque.
    g.glColor4ub(colour >> 16 & 255, colour >> 8 & 255, colour & 255, 255);
  }
  // The row goes through hudPrintText, so a "%" in it is printed literally and no argument is
  // read.
  hudPrintText(15, row * h + menuTop, s, true, body);
  menuTop += after;
  // Clearing this stops any later markup outside the selected row from changing previewCode.
  lineSelected = false;
}

void hudDrawTextBlock(int top, const char* text) {
  if (!text) return;
  const double a = aspect();
  // The size is 1.665 below an aspect of about 4:3 and 1.62 otherwise. The pitch works out to -19
  // or -18.
  const float s = (a <= 1.6 && a < 1.3366666666666667) ? 1.665f : 1.62f;
  const int pitch = static_cast<int>(s * -23.0f * 0.5f);
  const char* p = text;
  char line[kTextBlockLineMax + 1];
  for (int k = 0; k < kTextBlockLinesMax && *p; ++k) {
    const char* nl = std::strchr(p, '\n');
    size_t len = nl ? static_cast<size_t>(nl - p) : std::strlen(p);
    // A line longer than 160 bytes is cut and the rest of it is dropped.
    size_t take = len < kTextBlockLineMax ? len : kTextBlockLineMax;
    std::memcpy(line, p, take);
    line[take] = '\0';
    hudPrintText(12, top + pitch * (k + 1), s, false, line);
    if (!nl) break;
    p = nl + 1;
    // A line that starts with "#-" moves itself and every later line by 4 units.
    if (p[0] == '#' && p[1] == '-') top += 4;
  }
}

// --- Stripping ---

namespace {

template <class Emit>
void stripWalk(const char* t, Emit emit) {
  // Walks the same codes as parseMarkup but passes on only the visible characters, reading at most
  // kParseCopySize - 1 bytes.
  const size_t n = strnlen(t, kParseCopySize - 1);
  size_t i = 0;
  if (n > 0 && t[0] == '\\') {
    const char* close = static_cast<const char*>(std::memchr(t + 1, '\\', n - 1));
    // A line prefix with no closing backslash gives an empty result.
    if (!close) return;
    i = static_cast<size_t>(close - t) + 1;
  }
  while (i < n) {
    if (t[i] != '#') {
      emit(t[i++]);
      continue;
    }
    const char c = i + 1 < n ? t[i + 1] : '\0';
    switch (c) {
      case '#':
      case '.':
      case '+':
      case '-':
        i += 2;
        break;
      case '@':
        // Skips "#@" and its two code characters, and stops at the end if they are not there.
        i = i + 4 < n ? i + 4 : n;
        break;
      case 'c':
      case 'l':
      case 'm':
      case 'r': {
        const char* close = static_cast<const char*>(std::memchr(t + i + 2, '#', n - (i + 2)));
        // A colour or field code that is not closed drops everything after it.
        if (!close) return;
        i = static_cast<size_t>(close - t) + 1;
        break;
      }
      default:
        i += 1;  // drops the "#" only
        break;
    }
  }
}

}  // namespace

char* hudStripMarkup(const char* text, char* dst, char* dstEnd) {
  // A missing or reversed range gives an empty result at dstEnd.
  if (!dst || !dstEnd || dstEnd < dst) return dstEnd;
  if (!text) return dstEnd;
  size_t len = 0;
  // The first pass only counts, so that the copy can end exactly at dstEnd.
  stripWalk(text, [&](char) { ++len; });
  const size_t cap = static_cast<size_t>(dstEnd - dst);
  const size_t keep = len < cap ? len : cap;
  // Example: 10 visible characters and room for 4 gives start = dstEnd - 4, which holds the first
  // 4 characters.
  char* start = dstEnd - keep;
  size_t o = 0;
  stripWalk(text, [&](char c) {
    if (o < keep) start[o++] = c;
  });
  return start;
}

}  // namespace hud
