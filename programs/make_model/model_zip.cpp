#include <zlib.h>

#include "model_writer.h"

namespace makemodel {
namespace {

void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, static_cast<uint16_t>(v));
  put16(b, static_cast<uint16_t>(v >> 16));
}

}  // namespace

std::vector<uint8_t> makeStoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<uint8_t> z, cd;
  for (const auto& [name, data] : entries) {
    const uint32_t offset = static_cast<uint32_t>(z.size());
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<uint8_t>& b = pass ? cd : z;
      put32(b, pass ? 0x02014B50u : 0x04034B50u);
      if (pass) put16(b, 20);
      put16(b, 20);
      put16(b, 0);
      put16(b, 0);  // stored
      put16(b, 0);
      put16(b, 0x21);
      put32(b, crc);
      put32(b, static_cast<uint32_t>(data.size()));
      put32(b, static_cast<uint32_t>(data.size()));
      put16(b, static_cast<uint16_t>(name.size()));
      put16(b, 0);
      if (pass) {
        put16(b, 0);
        put16(b, 0);
        put16(b, 0);
        put32(b, 0);
        put32(b, offset);
      }
      b.insert(b.end(), name.begin(), name.end());
      if (!pass) b.insert(b.end(), data.begin(), data.end());
    }
  }
  const uint32_t cdOffset = static_cast<uint32_t>(z.size());
  z.insert(z.end(), cd.begin(), cd.end());
  put32(z, 0x06054B50u);
  put16(z, 0);
  put16(z, 0);
  put16(z, static_cast<uint16_t>(entries.size()));
  put16(z, static_cast<uint16_t>(entries.size()));
  put32(z, static_cast<uint32_t>(cd.size()));
  put32(z, cdOffset);
  put16(z, 0);
  return z;
}

}  // namespace makemodel
