// Overlay texts come from table scripts, plug-ins and menu rows: any byte string must parse, strip
// and split into a line prefix without touching memory outside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hud/hud_markup.h"

namespace {

// Checks that every run handed out lies inside the parsed text.
class BoundsSink : public hud::MarkupSink {
 public:
  BoundsSink(const char* b, size_t n) : begin_(b), end_(b + n) {}
  double measureRun(float, const char* run, size_t n) override {
    check(run, n);
    return static_cast<double>(n);
  }
  double drawRun(double, double, float, bool, const char* run, size_t n) override {
    check(run, n);
    volatile char sink = 0;
    for (size_t i = 0; i < n; ++i) sink = sink ^ run[i];  // touch every byte for ASan
    return static_cast<double>(n);
  }
  void setColour(uint8_t, uint8_t, uint8_t, uint8_t) override {}

 private:
  void check(const char* run, size_t n) {
    if (n == 0) return;
    if (run < begin_ || run + n > end_) std::abort();
  }
  const char* begin_;
  const char* end_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  hud::lineSelected = size > 0 && (data[0] & 1);

  // The parser on the raw bytes: no terminator, exactly size bytes readable.
  BoundsSink sink(text, size);
  hud::parseMarkup(540, 300, 3.0f, true, text, size, sink);

  // Stripping and the line prefix work on terminated strings; the destination is sized by the
  // first byte so that both cutting and spare room are exercised.
  std::vector<char> terminated(text, text + size);
  terminated.push_back('\0');
  const size_t cap = size > 0 ? data[0] : 0;
  std::vector<char> dst(cap);
  char* end = dst.data() + cap;
  char* start = hud::hudStripMarkup(terminated.data(), dst.data(), end);
  if (start < dst.data() || start > end) std::abort();
  for (char* p = start; p < end; ++p) {
    if (*p == '\0') std::abort();  // stripped text never contains the terminator
  }

  int dy = 0, after = 0;
  const char* rest = hud::parseLinePrefix(terminated.data(), dy, after);
  if (rest < terminated.data() || rest > terminated.data() + size) std::abort();

  char literal[64];
  hud::formatLiteral(terminated.data(), literal, sizeof literal);
  return 0;
}
