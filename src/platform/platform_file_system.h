#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// Separator used when the system builds a path (module files, per-table files).
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Read-only access to a file by offset. Paths are UTF-8 (on Windows the host's narrow names are
// converted from its code page, its wide names from UTF-16, so no character is lost). Not copyable; closes the file on destruction.
class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  bool open(const char* path);
  void close();
  bool isOpen() const { return handle_ != nullptr; }
  uint64_t size() const { return size_; }
  // Reads exactly len bytes at offset; false on any short read or error.
  bool readAt(uint64_t offset, void* dst, size_t len);

 private:
  void* handle_ = nullptr;
  uint64_t size_ = 0;
};

// A path, or a name taken from one, as the host's font shows text: in the current code page on
// Windows (a character it lacks becomes its nearest one, or '?'), unchanged elsewhere.
std::string pathForDisplay(const char* path);

// std::fopen of a UTF-8 path.
std::FILE* openFile(const char* path, const char* mode);

// Renames a file (an existing target is not replaced). False on failure.
bool renameFile(const char* from, const char* to);

// True when path names an existing file that is not a folder.
bool isRegularFile(const char* path);

// The last modification time of a file, in the platform's units (only for comparing two files).
// False when there is no such file.
bool fileModifiedTime(const char* path, uint64_t& time);

enum class ReadFileResult { Ok, Missing, TooLarge, ReadError, OutOfMemory };

// Reads a whole file into out (replacing its content). Files larger than maxBytes are refused.
ReadFileResult readWholeFile(const char* path, std::vector<uint8_t>& out, uint64_t maxBytes);

}  // namespace platform
