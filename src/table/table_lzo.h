#pragma once
// LZO1X streams of the table file. Decompression is always bounded by the real output capacity.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace table {

enum class LzoError : int {
  None = 0,
  Truncated,        // a "zLZO" header shorter than its 8 bytes
  SizeImplausible,  // the declared size cannot come from that many compressed bytes
  SizeTooLarge,     // the declared size is above the cap
  Corrupt,          // the decompressor refused the data
  OutOfMemory,
};

const char* lzoErrorText(LzoError e);

// Largest output accepted from one stream, script or image.
inline constexpr uint64_t kLzoMaxOutputBytes = 128ull << 20;
// LZO1X cannot expand by more than 255 times: the longest run one input byte can add to a match
// is 255 bytes (a zero byte in a match length), and literals cost one input byte each.
inline constexpr uint64_t kLzoMaxExpansion = 255;

// True when an LZO1X stream of compressedLen bytes could produce declared bytes and the size is
// within the cap.
LzoError lzoCheckSize(uint64_t declared, uint64_t compressedLen);

// Decompresses src into dst of capacity cap; produced receives the bytes written.
LzoError lzoDecompress(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t cap, size_t& produced);

// Decompresses src into out, sized for declared bytes (after lzoCheckSize); out ends up holding
// exactly the bytes produced.
LzoError lzoDecompressTo(const uint8_t* src, size_t srcLen, uint32_t declared, std::vector<uint8_t>& out);

// True when the bytes start with the four characters "zLZO".
bool isLzoStream(const uint8_t* data, size_t size);

// The stream step: a "zLZO" stream (size at bytes 4-7, data from byte 8) is replaced by its
// decompressed bytes; any other stream is left as stored. On error data is emptied.
LzoError unpackStream(std::vector<uint8_t>& data);

}  // namespace table
