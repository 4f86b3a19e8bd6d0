#include "table/table_records.h"

#include <cstring>
#include <new>

namespace table {
namespace {

uint32_t rd32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int32_t rdI32(const uint8_t* p) { return static_cast<int32_t>(rd32(p)); }

constexpr uint32_t kZipLocalHeader = 0x04034B50u;
constexpr size_t kArchiveOffset = 23;

}  // namespace

bool RecordWalker::next(TableRecord& rec) {
  if (offset_ >= size_) return false;
  if (size_ - offset_ < 8) {
    truncated_ = true;
    return false;
  }
  const uint8_t* p = data_ + offset_;
  uint64_t n = rd32(p);
  if (n < 4 || n > size_ - offset_ - 4) {
    truncated_ = true;
    offset_ = size_;
    return false;
  }
  rec.index = index_;
  rec.tag = rd32(p + 4);
  if (index_ == 0) firstTag_ = rec.tag;
  rec.relative = index_ == 0 ? rec.tag : rec.tag - firstTag_;
  rec.data = p + 8;
  rec.dataSize = static_cast<uint32_t>(n - 4);
  offset_ += n + 4;
  ++index_;
  return true;
}

TableDataResult walkTableData(const uint8_t* data, size_t size, TableValues& values, ScriptSink sink,
                              void* user) {
  TableDataResult result;
  RecordWalker walker(data, size);
  TableRecord r;
  std::vector<uint8_t> script;
  while (walker.next(r)) {
    ++result.records;
    if (r.index < 5 && r.dataSize >= 4) {
      switch (r.index) {
        case 0: values.width = rdI32(r.data); break;
        case 1: values.length = rdI32(r.data); break;
        case 2: values.glassB = rdI32(r.data); break;
        case 3: values.glassA = rdI32(r.data); break;
        case 4: {
          float f;
          uint32_t bits = rd32(r.data);
          std::memcpy(&f, &bits, 4);
          values.fifth = f;
          break;
        }
      }
    }
    if (r.relative == kTagBackboxWidth && r.dataSize >= 4) values.backboxWidth = rdI32(r.data);
    if (r.relative == kTagBackboxHeight && r.dataSize >= 4) values.backboxHeight = rdI32(r.data);
    if (r.tag == kTagScript) {
      // int32 N, then N bytes of text compressed in the remaining n - 8 bytes.
      if (r.dataSize < 4) {
        result.scriptError = LzoError::Truncated;
        continue;
      }
      uint32_t declared = rd32(r.data);
      LzoError e = lzoCheckSize(declared, r.dataSize - 4);
      // A checked size plus its NUL cannot wrap, even where size_t is 32 bits.
      static_assert(kLzoMaxOutputBytes < SIZE_MAX, "script buffer size fits");
      if (e == LzoError::None) {
        try {
          script.assign(static_cast<size_t>(declared) + 1, 0);
        } catch (const std::bad_alloc&) {
          e = LzoError::OutOfMemory;
        }
      }
      size_t produced = 0;
      if (e == LzoError::None) e = lzoDecompress(r.data + 4, r.dataSize - 4, script.data(), declared, produced);
      if (e != LzoError::None) {
        result.scriptError = e;
        continue;
      }
      script[produced] = 0;
      ++result.scripts;
      // The text ends at its first NUL, as every consumer reads it.
      size_t len = strnlen(reinterpret_cast<const char*>(script.data()), produced);
      if (sink) sink(user, reinterpret_cast<const char*>(script.data()), len);
    }
  }
  result.truncated = walker.truncated();
  return result;
}

void parseImageStream(const uint8_t* data, size_t size, TableImage& image) {
  image = TableImage{};
  RecordWalker walker(data, size);
  TableRecord r;
  while (walker.next(r)) {
    if (r.index == 1 && r.dataSize >= 4) {
      uint32_t m = rd32(r.data);
      if (m > r.dataSize - 4) m = r.dataSize - 4;  // a name longer than its record is cut
      image.name.assign(reinterpret_cast<const char*>(r.data + 4), m);
    }
    if (r.index == 10) {
      if (r.relative == kTagImageData) {
        if (isLzoStream(r.data, r.dataSize)) {
          if (r.dataSize < 8) {
            image.error = LzoError::Truncated;
          } else {
            image.error = lzoDecompressTo(r.data + 8, r.dataSize - 8, rd32(r.data + 4), image.storage);
            if (image.error == LzoError::None) {
              image.hasImage = true;
              image.bytes = image.storage.data();
              image.size = image.storage.size();
            }
          }
        } else {
          image.hasImage = true;
          image.bytes = r.data;
          image.size = r.dataSize;
        }
      }
      break;  // the walk of an image stream ends with record 11
    }
  }
  if (image.hasImage && image.size > 40 && rd32(image.bytes + kArchiveOffset) == kZipLocalHeader) {
    image.archive = image.bytes + kArchiveOffset;
    image.archiveSize = image.size - kArchiveOffset;
  }
}

}  // namespace table
