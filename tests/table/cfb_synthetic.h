#pragma once
// Compound files that exist only as a rule: every 32-bit word is computed when it is read, so a
// test can hand the reader a file of many gigabytes (or one that merely claims to be that large)
// with no byte of it on disk or in memory.
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "cfb_builder.h"
#include "table/table_cfb.h"

namespace cfbtest {

class WordSource final : public table::ByteSource {
 public:
  // The little-endian word at offset, a multiple of 4.
  using Word = std::function<uint32_t(uint64_t offset)>;
  WordSource(uint64_t size, Word word) : size_(size), word_(std::move(word)) {}
  uint64_t size() const override { return size_; }
  bool readAt(uint64_t offset, void* dst, size_t len) override {
    if (offset > size_ || len > size_ - offset) return false;
    auto* out = static_cast<uint8_t*>(dst);
    size_t i = 0;
    while (i < len) {
      const uint64_t at = offset + i;
      const uint64_t base = at & ~uint64_t{3};
      const uint32_t w = word_(base);
      for (uint64_t b = at - base; b < 4 && i < len; ++b, ++i) out[i] = static_cast<uint8_t>(w >> (8 * b));
    }
    return true;
  }

 private:
  uint64_t size_;
  Word word_;
};

// The word of a byte image at offset; zero beyond its end.
inline uint32_t wordOf(const std::vector<uint8_t>& image, uint64_t offset) {
  uint32_t w = 0;
  for (uint64_t i = 0; i < 4; ++i)
    if (offset + i < image.size()) w |= static_cast<uint32_t>(image[static_cast<size_t>(offset + i)]) << (8 * i);
  return w;
}

// A compound-file header of that version with no FAT, directory, mini FAT or DIFAT yet: the
// caller sets the counts and first sectors (offsets 44 to 75) and the header's FAT list (76).
inline std::vector<uint8_t> emptyHeader(int version) {
  std::vector<uint8_t> h(512, 0);
  const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(h.data(), sig, 8);
  put16(h, 24, 0x3E);
  put16(h, 26, static_cast<uint16_t>(version));
  put16(h, 28, 0xFFFE);
  put16(h, 30, version == 4 ? 12 : 9);
  put16(h, 32, 6);
  put32(h, 56, 4096);
  put32(h, 60, kEnd);
  put32(h, 68, kEnd);
  for (uint32_t i = 0; i < 109; ++i) put32(h, 76 + 4 * i, kFree);
  return h;
}

}  // namespace cfbtest
