#pragma once
// The record sequences inside the table's streams: each record is a uint32 length n (the bytes
// after it), a uint32 tag and n - 4 data bytes. Tags are compared relative to the first record's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "table/table_lzo.h"

namespace table {

struct TableRecord {
  uint32_t index = 0;     // 0 for the first record
  uint32_t tag = 0;       // as stored
  uint32_t relative = 0;  // tag - first tag (mod 2^32); the first record's is its own tag
  const uint8_t* data = nullptr;
  uint32_t dataSize = 0;  // n - 4
};

// Walks complete records; a record whose length runs past the end (or is too short to hold its
// tag) ends the walk and marks it truncated.
class RecordWalker {
 public:
  RecordWalker(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool next(TableRecord& rec);
  bool truncated() const { return truncated_; }

 private:
  const uint8_t* data_;
  size_t size_;
  uint64_t offset_ = 0;
  uint32_t index_ = 0;
  uint32_t firstTag_ = 0;
  bool truncated_ = false;
};

// Selectors of the table data stream, relative to the first record's tag.
inline constexpr uint32_t kTagBackboxWidth = 0xFAF21012u;
inline constexpr uint32_t kTagBackboxHeight = 0xFF011012u;
// The script record's tag, compared as stored: the bytes "zLZO".
inline constexpr uint32_t kTagScript = 0x4F5A4C7Au;
// Record 11 of an image stream holds the image bytes when its relative tag is this.
inline constexpr uint32_t kTagImageData = 0x03FC1810u;

// Table values. Before any table is read: W0 = 1, L0 = 1000, A = B = 0; the backbox size is
// unknown (0) until a table gives it.
struct TableValues {
  int32_t width = 1;      // W0
  int32_t length = 1000;  // L0
  int32_t glassB = 0;     // B (third value)
  int32_t glassA = 0;     // A (fourth value)
  double fifth = 0.0;     // fifth value, a float in the file
  int32_t backboxWidth = 0;   // BW
  int32_t backboxHeight = 0;  // BH
};

struct TableDataResult {
  uint32_t records = 0;
  bool truncated = false;
  uint32_t scripts = 0;  // script records decoded
  LzoError scriptError = LzoError::None;
};

using ScriptSink = void (*)(void* user, const char* text, size_t length);

// Walks the table data stream: the first five records give the positional values, every record
// is tested for BW, BH and the script. Each decoded script (N bytes plus a NUL) goes to sink.
TableDataResult walkTableData(const uint8_t* data, size_t size, TableValues& values, ScriptSink sink,
                              void* user);

// One image stream: its name (record 2) and its bytes (record 11, decompressed when "zLZO").
struct TableImage {
  std::string name;
  bool hasImage = false;
  const uint8_t* bytes = nullptr;  // into the stream or into storage
  size_t size = 0;
  std::vector<uint8_t> storage;
  LzoError error = LzoError::None;
  // A ZIP archive of models inside the image (from offset 23), or null.
  const uint8_t* archive = nullptr;
  size_t archiveSize = 0;
};

// Parses an image stream. image.bytes may point into data, which must outlive image.
void parseImageStream(const uint8_t* data, size_t size, TableImage& image);

}  // namespace table
