// Table files larger than the input: the first 8 bytes are the size the file claims (little-
// endian), the rest is the file's start. Beyond it, every 32-bit word is the number of the sector
// it lies in plus one (sectors of the header's size), so that a header can declare the FAT and
// DIFAT counts of a file of many gigabytes, with a DIFAT chain s -> s + 1 that never loops. The
// reader runs the same walk as over a table in memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "table/table_reader.h"

namespace {

class ClaimedSource final : public table::ByteSource {
 public:
  ClaimedSource(const uint8_t* data, size_t size, uint64_t claimed)
      : data_(data), size_(size), claimed_(claimed > size ? claimed : size) {
    const uint16_t shift = size >= 32 ? static_cast<uint16_t>(data[30] | (data[31] << 8)) : 9;
    shift_ = shift == 12 ? 12 : 9;
  }
  uint64_t size() const override { return claimed_; }
  bool readAt(uint64_t offset, void* dst, size_t len) override {
    if (offset > claimed_ || len > claimed_ - offset) return false;
    auto* out = static_cast<uint8_t*>(dst);
    size_t i = 0;
    if (offset < size_) {
      i = static_cast<size_t>(std::min<uint64_t>(len, size_ - offset));
      std::memcpy(out, data_ + offset, i);
    }
    for (; i < len; ++i) {
      const uint64_t at = offset + i;
      if ((at & 3) == 0 && len - i >= 4) {  // whole words, as the reader's sector reads are
        const uint32_t word = static_cast<uint32_t>(at >> shift_);
        std::memcpy(out + i, &word, 4);  // the fuzz builds are little-endian
        i += 3;
        continue;
      }
      out[i] = static_cast<uint8_t>(static_cast<uint32_t>(at >> shift_) >> (8 * (at & 3)));
    }
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  uint64_t claimed_;
  uint32_t shift_ = 9;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  uint64_t claimed = 0;
  for (int i = 7; i >= 0; --i) claimed = (claimed << 8) | data[i];
  table::CompoundFile doc;
  if (doc.open(std::make_unique<ClaimedSource>(data + 8, size - 8, claimed)) != table::CfbError::None) return 0;
  std::vector<uint8_t> bytes;
  if (table::ReadTableStream(doc, table::kTableDataStream, bytes).ok()) {
    table::TableValues values;
    table::walkTableData(bytes.data(), bytes.size(), values, nullptr, nullptr);
  }
  std::vector<std::string> names;
  if (doc.listStorage(table::kTableStorage, names) != table::CfbError::None) return 0;
  table::TableImage image;
  for (const std::string& n : names)
    if (table::ReadTableStream(doc, std::string(table::kTableStorage) + "/" + n, bytes).ok())
      table::parseImageStream(bytes.data(), bytes.size(), image);
  return 0;
}
