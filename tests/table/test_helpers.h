#pragma once
// LZO and ZIP writers for tests (liblzo2's own compressor, zlib's deflate and crc32).
#include <lzo/lzo1x.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cfb_builder.h"

namespace cfbtest {

inline std::vector<uint8_t> bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Raw LZO1X-1 data of src.
inline std::vector<uint8_t> lzoCompress(const std::vector<uint8_t>& src) {
  static bool ready = lzo_init() == LZO_E_OK;
  (void)ready;
  std::vector<uint8_t> out(src.size() + src.size() / 16 + 64 + 3);
  std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
  lzo_uint outLen = out.size();
  lzo1x_1_compress(src.data(), src.size(), out.data(), &outLen, work.data());
  out.resize(outLen);
  return out;
}

// "zLZO", uint32 size, LZO1X data.
inline std::vector<uint8_t> zlzo(const std::vector<uint8_t>& src) {
  std::vector<uint8_t> out = bytes("zLZO");
  out.resize(8);
  put32(out, 4, static_cast<uint32_t>(src.size()));
  std::vector<uint8_t> c = lzoCompress(src);
  out.insert(out.end(), c.begin(), c.end());
  return out;
}

// Script record data: int32 N, then LZO1X data.
inline std::vector<uint8_t> scriptData(const std::string& text) {
  std::vector<uint8_t> out(4);
  put32(out, 0, static_cast<uint32_t>(text.size()));
  std::vector<uint8_t> c = lzoCompress(bytes(text));
  out.insert(out.end(), c.begin(), c.end());
  return out;
}

struct ZipEntry {
  std::string name;
  std::vector<uint8_t> data;
  bool deflate = false;
};

// A ZIP archive with stored or deflated entries.
inline std::vector<uint8_t> makeZip(const std::vector<ZipEntry>& entries) {
  std::vector<uint8_t> z, cd;
  auto p16 = [](std::vector<uint8_t>& b, uint16_t v) { b.push_back(v & 0xFF); b.push_back(v >> 8); };
  auto p32 = [&](std::vector<uint8_t>& b, uint32_t v) { p16(b, v & 0xFFFF); p16(b, v >> 16); };
  for (const ZipEntry& e : entries) {
    std::vector<uint8_t> packed = e.data;
    if (e.deflate) {
      z_stream s{};
      deflateInit2(&s, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
      packed.resize(deflateBound(&s, e.data.size()));
      s.next_in = const_cast<Bytef*>(e.data.data());
      s.avail_in = static_cast<uInt>(e.data.size());
      s.next_out = packed.data();
      s.avail_out = static_cast<uInt>(packed.size());
      deflate(&s, Z_FINISH);
      packed.resize(s.total_out);
      deflateEnd(&s);
    }
    uint32_t crc = crc32(0, e.data.data(), static_cast<uInt>(e.data.size()));
    uint32_t offset = static_cast<uint32_t>(z.size());
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<uint8_t>& b = pass == 0 ? z : cd;
      p32(b, pass == 0 ? 0x04034B50 : 0x02014B50);
      if (pass == 1) p16(b, 20);
      p16(b, 20);
      p16(b, 0);
      p16(b, e.deflate ? 8 : 0);
      p16(b, 0);
      p16(b, 0x21);
      p32(b, crc);
      p32(b, static_cast<uint32_t>(packed.size()));
      p32(b, static_cast<uint32_t>(e.data.size()));
      p16(b, static_cast<uint16_t>(e.name.size()));
      p16(b, 0);
      if (pass == 1) {
        p16(b, 0);
        p16(b, 0);
        p16(b, 0);
        p32(b, 0);
        p32(b, offset);
      }
      b.insert(b.end(), e.name.begin(), e.name.end());
      if (pass == 0) b.insert(b.end(), packed.begin(), packed.end());
    }
  }
  uint32_t cdOffset = static_cast<uint32_t>(z.size());
  z.insert(z.end(), cd.begin(), cd.end());
  p32(z, 0x06054B50);
  p16(z, 0);
  p16(z, 0);
  p16(z, static_cast<uint16_t>(entries.size()));
  p16(z, static_cast<uint16_t>(entries.size()));
  p32(z, static_cast<uint32_t>(cd.size()));
  p32(z, cdOffset);
  p16(z, 0);
  return z;
}

}  // namespace cfbtest
