#include "table/table_lzo.h"

#include <lzo/lzo1x.h>

#include <cstring>
#include <new>

namespace table {
namespace {

bool lzoReady() {
  static const bool ok = lzo_init() == LZO_E_OK;
  return ok;
}

uint32_t rd32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

const char* lzoErrorText(LzoError e) {
  switch (e) {
    case LzoError::None: return "no error";
    case LzoError::Truncated: return "truncated LZO header";
    case LzoError::SizeImplausible: return "declared size impossible for the compressed length";
    case LzoError::SizeTooLarge: return "declared size above the limit";
    case LzoError::Corrupt: return "corrupt LZO data";
    case LzoError::OutOfMemory: return "out of memory";
  }
  return "unknown error";
}

bool isLzoStream(const uint8_t* data, size_t size) {
  return size >= 4 && std::memcmp(data, "zLZO", 4) == 0;
}

LzoError lzoCheckSize(uint64_t declared, uint64_t compressedLen) {
  if (declared > kLzoMaxOutputBytes) return LzoError::SizeTooLarge;
  // Divided, not multiplied: compressedLen * 255 wraps for the largest 64-bit lengths.
  if ((declared + kLzoMaxExpansion - 1) / kLzoMaxExpansion > compressedLen) return LzoError::SizeImplausible;
  return LzoError::None;
}

LzoError lzoDecompress(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t cap, size_t& produced) {
  produced = 0;
  if (cap == 0) return LzoError::None;
  if (!lzoReady() || srcLen == 0) return LzoError::Corrupt;
  lzo_uint outLen = cap;
  int r = lzo1x_decompress_safe(src, static_cast<lzo_uint>(srcLen), dst, &outLen, nullptr);
  // Trailing bytes after the end marker are tolerated; the output is complete.
  if (r != LZO_E_OK && r != LZO_E_INPUT_NOT_CONSUMED) return LzoError::Corrupt;
  produced = outLen;
  return LzoError::None;
}

LzoError lzoDecompressTo(const uint8_t* src, size_t srcLen, uint32_t declared, std::vector<uint8_t>& out) {
  out.clear();
  LzoError e = lzoCheckSize(declared, srcLen);
  if (e != LzoError::None) return e;
  static_assert(kLzoMaxOutputBytes <= SIZE_MAX, "a checked size fits a buffer");
  try {
    out.resize(declared);
  } catch (const std::bad_alloc&) {
    out = {};
    return LzoError::OutOfMemory;
  }
  size_t produced = 0;
  e = lzoDecompress(src, srcLen, out.data(), out.size(), produced);
  if (e != LzoError::None) {
    out = {};
    return e;
  }
  out.resize(produced);
  return LzoError::None;
}

LzoError unpackStream(std::vector<uint8_t>& data) {
  if (!isLzoStream(data.data(), data.size())) return LzoError::None;
  if (data.size() < 8) {
    data = {};
    return LzoError::Truncated;
  }
  uint32_t declared = rd32(data.data() + 4);
  std::vector<uint8_t> out;
  LzoError e = lzoDecompressTo(data.data() + 8, data.size() - 8, declared, out);
  data = std::move(out);
  return e;
}

}  // namespace table
