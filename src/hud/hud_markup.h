#pragma once
// Marked-up text over the host's picture, drawn with the host's glyph display lists (byte c is list
// c - 31, each translating the model-view matrix by its advance) and its glyph texture (object 1).
//
// Markup codes: "##" a literal "#"; "#." a separator; "#+" / "#-" size up / down (y -2 / +2);
// "#cRGB#" (3, 4, 6 or 8 hex digits) colour; "#rN#" / "#mN#" / "#lN#" a field of N units with the
// pending run right-aligned / centred / left-aligned in it; "#@XY" the cabinet preview code of the
// selected menu row. Menu rows may start with a line prefix "\dy\" or "\dy#after\".
#include <cstddef>
#include <cstdint>

namespace hud {

constexpr size_t kFormatBufferSize = 1024;   // hudPrint output, terminator included
constexpr size_t kParseCopySize = 10124;     // longest text the parser reads, terminator included
constexpr size_t kTextBlockLineMax = 160;    // bytes per line of a text block
constexpr int kTextBlockLinesMax = 160;

// --- State shared with the menu and the cabinet preview ---
extern bool lineSelected;        // true only while the selected menu row is drawn
extern char previewCode[2];      // written by "#@" on the selected row; "00" at start
extern bool previewCodeChanged;  // set with previewCode, cleared by the preview
extern int menuTop;              // running y of the menu rows within one menu drawing

// Where a parsed string goes: the GL drawing below, or anything else (tests, fuzzing).
class MarkupSink {
 public:
  virtual ~MarkupSink() = default;
  // Width in HUD units of a run at this size, nothing visible drawn.
  virtual double measureRun(float size, const char* run, size_t n) = 0;
  // Draw a run with its left end at (x, y); returns its width.
  virtual double drawRun(double x, double y, float size, bool shadow, const char* run,
                         size_t n) = 0;
  virtual void setColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) = 0;
};

// Parses text[0..n) (stopping early at a NUL) and sends its runs and colours to the sink. Returns the
// width of the last run drawn. Reads no byte at or beyond text + n.
double parseMarkup(double x, double y, float size, bool shadow, const char* text, size_t n,
                   MarkupSink& sink);

// The colour of a colour code's digits (the text between "#c" and its closing "#").
void colourFromDigits(const char* digits, size_t n, uint8_t rgba[4]);

// --- Drawing with the host's font (between hudBeginFrame and hudEndFrame) ---

// Glyph scale factors for a text size: sx horizontally (also depth), sy vertically.
void glyphScale(float size, float& sx, float& sy);

double hudDrawRun(double x, double y, float size, bool shadow, const char* run, size_t n);
double hudMeasureRun(float size, const char* run, size_t n);
// Parses and draws one string (at most kParseCopySize - 1 bytes of it). Null draws nothing.
double hudDrawMarkup(double x, double y, float size, bool shadow, const char* text);
// Formats into the 1024-byte buffer (longer output is cut) and draws the result.
void hudPrint(int x, int y, float size, bool shadow, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 5, 6)))
#endif
    ;
// Draws a text that was written for the formatter without arguments: "%%" becomes "%", any other
// "%" stays as it is (a row or help text never makes the formatter read an argument).
void hudPrintText(int x, int y, float size, bool shadow, const char* text);
// Copies text as the formatter would without arguments ("%%" -> "%"), cut to cap - 1 bytes.
size_t formatLiteral(const char* text, char* out, size_t cap);

// One menu row: row 0 is the first visible row; colour 0xRRGGBB.
void hudDrawMenuLine(int row, const char* text, uint32_t colour, bool selected);
// Reads a line prefix "\dy\" or "\dy#after\" at the start of text; returns the text after it (the
// end of the text when the closing backslash is missing). Without a prefix returns text, dy = after = 0.
const char* parseLinePrefix(const char* text, int& dy, int& after);
// Lines separated by "\n", the first at top + pitch.
void hudDrawTextBlock(int top, const char* text);

// Writes text without markup so that it ends at dstEnd (no terminator) and returns where it starts.
// A result longer than dstEnd - dst keeps its beginning. Null text gives an empty result.
char* hudStripMarkup(const char* text, char* dst, char* dstEnd);

// Fills a quad given by four HUD points in the current colour.
void hudFillQuad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);

}  // namespace hud
