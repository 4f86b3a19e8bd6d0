// The markup language without a GL context: what the parser asks its sink to draw, colours, fields,
// preview codes, line prefixes and stripping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hud/hud_markup.h"

namespace {

// Every byte is 10 units wide at size 1 (scaled by the size), so positions are easy to predict.
struct Call {
  std::string run;
  double x, y;
  float size;
};

class RecordingSink : public hud::MarkupSink {
 public:
  std::vector<Call> draws;
  std::vector<std::string> measures;
  std::vector<std::vector<int>> colours;
  double width(float size, size_t n) const { return 10.0 * size * static_cast<double>(n); }
  double measureRun(float size, const char* run, size_t n) override {
    measures.emplace_back(run, n);
    return width(size, n);
  }
  double drawRun(double x, double y, float size, bool, const char* run, size_t n) override {
    draws.push_back({std::string(run, n), x, y, size});
    return width(size, n);
  }
  void setColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override {
    colours.push_back({r, g, b, a});
  }
  // Visible text only (empty runs leave nothing).
  std::vector<Call> visible() const {
    std::vector<Call> v;
    for (const auto& d : draws)
      if (!d.run.empty()) v.push_back(d);
    return v;
  }
};

double parse(RecordingSink& s, const char* text, double x = 0, double y = 0, float size = 1.0f) {
  return hud::parseMarkup(x, y, size, false, text, std::strlen(text), s);
}

TEST(Markup, ColourCodes) {
  struct Case {
    const char* text;
    std::vector<int> rgba;
  } cases[] = {
      {"#cfff#", {255, 255, 255, 255}},
      {"#c2a2#", {34, 170, 34, 255}},
      {"#c22aa22#", {34, 170, 34, 255}},   // six digits, each doubled: the same colour
      {"#c0f0#", {0, 255, 0, 255}},
      {"#cf00#", {255, 0, 0, 255}},
      {"#cF00#", {0, 0, 0, 255}},          // upper case counts as 0
      {"#cf0x#", {255, 0, 0, 255}},        // any other character counts as 0
      {"#c1234#", {17, 34, 51, 68}},       // four one-digit components: alpha 17 x digit
      {"#c11223344#", {17, 34, 51, 68}},   // eight digits
      {"#c11223#", {17, 34, 48, 0}},       // five: two-digit components, missing digits 0
      {"#c#", {0, 0, 0, 0}},               // no digits: four components of 0
      {"#cf8", {255, 136, 0, 0}},          // cut by the end of the string: L = 2, RGBA
  };
  for (const auto& c : cases) {
    RecordingSink s;
    parse(s, c.text);
    ASSERT_EQ(s.colours.size(), 1u) << c.text;
    EXPECT_EQ(s.colours[0], c.rgba) << c.text;
  }
}

TEST(Markup, ColourCodeAtTheEndStopsTheString) {
  RecordingSink s;
  parse(s, "ab#c0f0");
  ASSERT_EQ(s.visible().size(), 1u);
  EXPECT_EQ(s.visible()[0].run, "ab");
  EXPECT_EQ(s.colours.size(), 1u);
}

TEST(Markup, SeparatorsSizesAndLiteralHash) {
  RecordingSink s;
  parse(s, "a##b#.c#-d#+e", 100, 50, 1.0f);
  auto v = s.visible();
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0].run, "a");
  EXPECT_EQ(v[1].run, "#b");  // two "#" draw one
  EXPECT_DOUBLE_EQ(v[1].x, 110);
  EXPECT_EQ(v[2].run, "c");
  EXPECT_DOUBLE_EQ(v[2].x, 130);
  EXPECT_EQ(v[3].run, "d");  // three-quarter size, two units higher
  EXPECT_FLOAT_EQ(v[3].size, 0.75f);
  EXPECT_DOUBLE_EQ(v[3].y, 52);
  EXPECT_DOUBLE_EQ(v[3].x, 140);
  EXPECT_EQ(v[4].run, "e");
  EXPECT_FLOAT_EQ(v[4].size, 1.0f);
  EXPECT_DOUBLE_EQ(v[4].y, 50);
  EXPECT_DOUBLE_EQ(v[4].x, 147.5);
}

TEST(Markup, FieldCodes) {
  // Each field leaves x at x + N whatever its text; the next run shows where x went.
  struct Case {
    const char* text;
    double fieldX;  // where the field's text is drawn
    double nextX;   // where the text after the field is drawn
  } cases[] = {
      {"abc#r100#Z", 100 - 30, 100},
      {"abc#m100#Z", 100 - 15 - 50, 100},
      {"abc#l100#Z", 0, 100},
      {"abc#r10#Z", 10 - 30, 10},  // wider than its field: overlaps what is before it
      {"abc#m0#Z", -15, 0},        // "#m0#" centres on the current x
      {"abc#r0#Z", -30, 0},
  };
  for (const auto& c : cases) {
    RecordingSink s;
    parse(s, c.text);
    auto v = s.visible();
    ASSERT_EQ(v.size(), 2u) << c.text;
    EXPECT_EQ(v[0].run, "abc");
    EXPECT_DOUBLE_EQ(v[0].x, c.fieldX) << c.text;
    EXPECT_DOUBLE_EQ(v[1].x, c.nextX) << c.text;
  }
}

TEST(Markup, OnlyRightAndCentredFieldsMeasure) {
  RecordingSink s;
  parse(s, "a#r5#b#m5#c#l5#");
  EXPECT_EQ(s.measures, (std::vector<std::string>{"a", "b"}));
}

TEST(Markup, FieldCodeCutByTheEndTakesEffect) {
  RecordingSink s;
  parse(s, "abc#r10");
  auto v = s.visible();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_DOUBLE_EQ(v[0].x, -20);
}

TEST(Markup, UnknownCodeHidesTextUpToTheNextCode) {
  RecordingSink s;
  parse(s, "ab#xcd#.ef");
  auto v = s.visible();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].run, "ab");
  EXPECT_EQ(v[1].run, "ef");
  EXPECT_DOUBLE_EQ(v[1].x, 20);

  RecordingSink end;
  parse(end, "ab#xcd");  // no later code: the remaining run is still cut at the "#"
  ASSERT_EQ(end.visible().size(), 1u);
  EXPECT_EQ(end.visible()[0].run, "ab");

  RecordingSink lone;
  parse(lone, "ab#");
  ASSERT_EQ(lone.visible().size(), 1u);
  EXPECT_EQ(lone.visible()[0].run, "ab");
}

TEST(Markup, ReturnsTheWidthOfTheLastRun) {
  RecordingSink s;
  EXPECT_DOUBLE_EQ(parse(s, "abc#.de"), 20);
  EXPECT_DOUBLE_EQ(parse(s, "#caaa#Stereo#m0#"), 0);
}

TEST(Markup, PreviewCodeOnlyOnTheSelectedRow) {
  hud::previewCode[0] = hud::previewCode[1] = '0';
  hud::previewCodeChanged = false;
  hud::lineSelected = false;
  RecordingSink s;
  parse(s, "xx#@21#-TV size:");
  EXPECT_FALSE(hud::previewCodeChanged);
  EXPECT_EQ(std::string(hud::previewCode, 2), "00");
  // The pending run before the code is discarded, the rest is drawn.
  auto v = s.visible();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].run, "TV size:");

  hud::lineSelected = true;
  parse(s, "#@21#-TV size:");
  EXPECT_TRUE(hud::previewCodeChanged);
  EXPECT_EQ(std::string(hud::previewCode, 2), "21");

  // Cut by the end: what is present counts, the rest is "0", nothing after it is drawn.
  RecordingSink cut;
  parse(cut, "#@2");
  EXPECT_EQ(std::string(hud::previewCode, 2), "20");
  EXPECT_TRUE(cut.visible().empty());
  hud::lineSelected = false;
}

TEST(Markup, ReadsNothingBeyondTheGivenLength) {
  // A code at the edge of the given length must not look at the byte after it.
  const char text[] = {'a', '#', 'c', 'f', 'f', 'f', '#', 'b'};
  RecordingSink s;
  hud::parseMarkup(0, 0, 1, false, text, 5, s);
  ASSERT_EQ(s.colours.size(), 1u);
  EXPECT_EQ(s.colours[0], (std::vector<int>{255, 255, 0, 0}));  // "ff": two digits
}

TEST(Markup, LinePrefix) {
  struct Case {
    const char* text;
    int dy, after;
    const char* rest;
  } cases[] = {
      {"\\-7#2\\#caaa##-Camera position#m350#", -7, 2, "#caaa##-Camera position#m350#"},
      {"\\0#-7\\back to previous menu#m350#", 0, -7, "back to previous menu#m350#"},
      {"\\12\\x", 12, 0, "x"},
      {"plain", 0, 0, "plain"},
      {"\\-3#4", -3, 4, ""},  // no closing backslash: the whole text is prefix
      {"\\99999999999\\y", 100000, 0, "y"},  // saturates instead of overflowing
  };
  for (const auto& c : cases) {
    int dy = -1, after = -1;
    const char* rest = hud::parseLinePrefix(c.text, dy, after);
    EXPECT_EQ(dy, c.dy) << c.text;
    EXPECT_EQ(after, c.after) << c.text;
    EXPECT_STREQ(rest, c.rest) << c.text;
  }
}

TEST(Markup, StripMarkup) {
  struct Case {
    const char* text;
    const char* out;
  } cases[] = {
      {"#cfff#Redefine keys#m350#", "Redefine keys"},
      {"\\-7#\\#cfff#Options#m350#", "Options"},
      {"a##b#.c#+d#-e", "abcde"},            // two-character codes leave nothing
      {"#@21#-TV size:", "TV size:"},        // preview code: four characters
      {"x#@2", "x"},                         // a preview code cut by the end
      {"#r165#a#l5#b#m0#c", "abc"},
      {"keep #cfff", "keep "},               // no closing "#": the rest is dropped
      {"a#xb", "axb"},                       // any other code drops only the "#"
      {"end#", "end"},
      {"\\-7#2 no closing", ""},             // a prefix without its backslash drops everything
      {"", ""},
  };
  for (const auto& c : cases) {
    char buf[64];
    char* start = hud::hudStripMarkup(c.text, buf, buf + sizeof buf);
    EXPECT_EQ(std::string(start, buf + sizeof buf), c.out) << c.text;
  }
}

TEST(Markup, StripMarkupBuildsBackwardsAndCutsToTheBuffer) {
  char buf[16];
  char* end = buf + sizeof buf;
  char* p = hud::hudStripMarkup("#cfff#Options#m350#", buf, end);
  *--p = ' ';
  p = hud::hudStripMarkup("Reality#m350#", buf, p);
  EXPECT_EQ(std::string(p, end), "Reality Options");
  // Two bytes left: the beginning is kept, nothing is written before buf.
  char* q = hud::hudStripMarkup("Camera", buf, buf + 2);
  EXPECT_EQ(q, buf);
  EXPECT_EQ(std::string(q, 2), "Ca");
  EXPECT_EQ(hud::hudStripMarkup(nullptr, buf, end), end);
}

TEST(Markup, FormatLiteralNeverReadsArguments) {
  char out[32];
  hud::formatLiteral("100%% done %s %d", out, sizeof out);
  EXPECT_STREQ(out, "100% done %s %d");
  hud::formatLiteral("abcdefgh", out, 4);
  EXPECT_STREQ(out, "abc");
}

}  // namespace
