#include "standin_png.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace standin {
namespace {

void putBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v >> 24));
  out.push_back(std::uint8_t(v >> 16));
  out.push_back(std::uint8_t(v >> 8));
  out.push_back(std::uint8_t(v));
}

// A chunk: length, type, data, CRC over type and data.
void putChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data, std::size_t size) {
  putBe32(out, std::uint32_t(size));
  std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + typeAt, uInt(4 + size));
  putBe32(out, std::uint32_t(crc));
}

}  // namespace

std::vector<std::uint8_t> encodePngRgbBottomUp(const std::uint8_t* pixels, int width, int height) {
  const std::size_t stride = std::size_t(width) * 3;
  std::vector<std::uint8_t> raw((stride + 1) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = raw.data() + (stride + 1) * std::size_t(y);
    row[0] = 0;  // filter: none
    std::memcpy(row + 1, pixels + stride * std::size_t(height - 1 - y), stride);
  }
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 3) != Z_OK) return {};
  packed.resize(packedSize);

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  putBe32(header, std::uint32_t(width));
  putBe32(header, std::uint32_t(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit depth, truecolour, deflate, filter set 0, no interlace
  putChunk(png, "IHDR", header.data(), header.size());
  putChunk(png, "IDAT", packed.data(), packed.size());
  putChunk(png, "IEND", nullptr, 0);
  return png;
}

bool writePngRgbBottomUp(const std::string& path, const std::uint8_t* pixels, int width, int height,
                         std::string* error) {
  std::vector<std::uint8_t> png = encodePngRgbBottomUp(pixels, width, height);
  if (png.empty()) {
    *error = "cannot compress the image";
    return false;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    *error = "short write";
    std::remove(path.c_str());
  }
  return ok;
}

}  // namespace standin
