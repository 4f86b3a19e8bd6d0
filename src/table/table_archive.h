#pragma once
// Extraction of one entry from a ZIP archive held in memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace table {

enum class ArchiveError : int {
  None = 0,
  NotArchive,     // no central directory could be read
  NotFound,       // no entry of that name
  EntryTooLarge,  // declared sizes impossible, above the archive or above the cap
  Corrupt,        // the entry's data failed to inflate or its checksum is wrong
  OutOfMemory,
};

inline constexpr uint64_t kArchiveMaxEntryBytes = 64ull << 20;
// Deflate expands by at most 1032 times.
inline constexpr uint64_t kArchiveMaxDeflateRatio = 1032;

// Finds the entry named name (compared without regard to ASCII case) in the archive of size bytes
// and writes its content to out, followed by padNul zero bytes. out is emptied on error.
ArchiveError archiveExtract(const uint8_t* archive, size_t size, const char* name,
                            std::vector<uint8_t>& out, size_t padNul = 0);

// The names of the archive's entries, at most maxEntries of them (names longer than a path are
// left out). False when it is no archive.
bool archiveList(const uint8_t* archive, size_t size, std::vector<std::string>& names,
                 size_t maxEntries = 4096);

}  // namespace table
