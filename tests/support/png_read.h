#pragma once
// PNG reader for the tests: 8-bit RGB or RGBA, not interlaced, all five row filters; CRCs checked
// and the image data inflated with zlib.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pngtest {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // top row first
  // Pixel at window coordinates (x right, y up from the bottom row).
  const std::uint8_t* atWindow(int x, int y) const {
    return &rgb[(std::size_t(height - 1 - y) * width + std::size_t(x)) * 3];
  }
};

inline std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

inline bool readPng(const std::string& path, Image* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static const std::uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (f.size() < 8 || !std::equal(sig, sig + 8, f.begin())) return *error = "not a PNG: " + path, false;
  std::size_t at = 8;
  int channels = 0;
  std::vector<std::uint8_t> idat;
  bool ended = false;
  while (!ended) {
    if (at + 12 > f.size()) return *error = "truncated chunk", false;
    std::uint32_t len = be32(&f[at]);
    if (len > f.size() - at - 12) return *error = "chunk length past the end", false;
    std::string type(reinterpret_cast<const char*>(&f[at + 4]), 4);
    const std::uint8_t* data = &f[at + 8];
    uLong crc = crc32(crc32(0L, Z_NULL, 0), &f[at + 4], uInt(len + 4));
    if (crc != be32(data + len)) return *error = "bad CRC in " + type, false;
    if (type == "IHDR") {
      if (len != 13) return *error = "bad IHDR", false;
      out->width = int(be32(data));
      out->height = int(be32(data + 4));
      if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[10] || data[11] || data[12])
        return *error = "unsupported PNG format", false;
      channels = data[9] == 2 ? 3 : 4;
    } else if (type == "IDAT") {
      idat.insert(idat.end(), data, data + len);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + len;
  }
  if (!channels || out->width <= 0 || out->height <= 0) return *error = "no IHDR", false;
  const std::size_t stride = std::size_t(out->width) * channels;
  std::vector<std::uint8_t> raw((stride + 1) * out->height);
  uLongf rawSize = uLongf(raw.size());
  if (uncompress(raw.data(), &rawSize, idat.data(), uLong(idat.size())) != Z_OK || rawSize != raw.size())
    return *error = "image data does not inflate to the image size", false;
  std::vector<std::uint8_t> cur(stride), prev(stride, 0);
  out->rgb.resize(std::size_t(out->width) * out->height * 3);
  for (int y = 0; y < out->height; ++y) {
    const std::uint8_t* row = &raw[(stride + 1) * y];
    for (std::size_t i = 0; i < stride; ++i) {
      int a = i >= std::size_t(channels) ? cur[i - channels] : 0, b = prev[i],
          c = i >= std::size_t(channels) ? prev[i - channels] : 0;
      int pred = 0;
      switch (row[0]) {
        case 0: pred = 0; break;
        case 1: pred = a; break;
        case 2: pred = b; break;
        case 3: pred = (a + b) / 2; break;
        case 4: {
          int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
        default: return *error = "bad row filter", false;
      }
      cur[i] = std::uint8_t(row[1 + i] + pred);
    }
    for (int x = 0; x < out->width; ++x)
      for (int k = 0; k < 3; ++k) out->rgb[(std::size_t(y) * out->width + x) * 3 + k] = cur[std::size_t(x) * channels + k];
    prev.swap(cur);
  }
  return true;
}

}  // namespace pngtest
