/*
 * Gives UTF-8 file access on both platforms: on Windows each path is widened for the wide system
 * calls, natively it goes straight to the C and POSIX calls. FileReader keeps an open handle and
 * the size read at open, and readAt checks each request against that size before seeking.
 * readWholeFile builds on FileReader to load a file into a vector, naming the reason for each
 * failure.
 */
#include "platform/platform_file_system.h"

#include <new>

#ifdef _WIN32
#include <windows.h>

#include "platform/platform_utf8_win32.h"

namespace platform {

FileReader::~FileReader() { close(); }

bool FileReader::open(const char* path) {
  // Opening again first closes any handle already held, so one reader never keeps the previous
  // file open.
  close();
  std::wstring wide;
  if (!widePath(path, wide)) return false;
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER sz;
  if (!GetFileSizeEx(h, &sz) || sz.QuadPart < 0) {
    CloseHandle(h);
    return false;
  }
  handle_ = h;
  size_ = static_cast<uint64_t>(sz.QuadPart);
  return true;
}

void FileReader::close() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
  size_ = 0;
}

bool FileReader::readAt(uint64_t offset, void* dst, size_t len) {
  // The check is written as len > size_ - offset after offset <= size_, so it cannot overflow;
  // e.g. size 100, offset 90, len 20 is refused.
  if (!handle_ || offset > size_ || len > size_ - offset) return false;
  LARGE_INTEGER pos;
  pos.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(static_cast<HANDLE>(handle_), pos, nullptr, FILE_BEGIN)) return false;
  auto* p = static_cast<uint8_t*>(dst);
  while (len > 0) {
    // Reads go in pieces of at most 1 GiB to fit a DWORD; a read returning zero bytes before len
    // is met counts as failure.
    DWORD chunk = len > 0x40000000u ? 0x40000000u : static_cast<DWORD>(len);
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), p, chunk, &got, nullptr) || got == 0) return false;
    p += got;
    len -= got;
  }
  return true;
}

std::string pathForDisplay(const char* path) {
  std::wstring wide;
  if (!widePath(path, wide)) return {};
  try {
    // The first call, with no buffer, returns the size needed including the terminator; characters
    // the code page cannot map become '?'.
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, "?", nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, out.data(), n, "?", nullptr) != n) return {};
    // n counts the terminator, so the string drops its last byte; any failed step gives an empty
    // string.
    out.resize(static_cast<size_t>(n - 1));
    return out;
  } catch (...) {
    return {};
  }
}

std::FILE* openFile(const char* path, const char* mode) {
  std::wstring wide, wideMode;
  if (!widePath(path, wide) || !widePath(mode, wideMode)) return nullptr;
  return _wfopen(wide.c_str(), wideMode.c_str());
}

bool renameFile(const char* from, const char* to) {
  std::wstring f, t;
  return widePath(from, f) && widePath(to, t) && MoveFileW(f.c_str(), t.c_str());
}

bool isRegularFile(const char* path) {
  std::wstring wide;
  if (!path || !*path || !widePath(path, wide)) return false;
  DWORD a = GetFileAttributesW(wide.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool fileModifiedTime(const char* path, uint64_t& time) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  std::wstring wide;
  if (!path || !*path || !widePath(path, wide) || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &d))
    return false;
  // The two halves of the last write time join into one 64-bit value, used only to compare files.
  time = (uint64_t(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
  return true;
}

}  // namespace platform

#else
#include <cstdio>
#include <sys/stat.h>

namespace platform {

std::string pathForDisplay(const char* path) { return path ? std::string(path) : std::string(); }

std::FILE* openFile(const char* path, const char* mode) {
  return path && mode ? std::fopen(path, mode) : nullptr;
}

bool renameFile(const char* from, const char* to) {
  // An existing target stays, as with MoveFileW in the Windows build; std::rename would replace it.
  struct stat st;
  // lstat also finds a dangling link at the target, which therefore counts as an existing target.
  if (!from || !to || lstat(to, &st) == 0) return false;
  return std::rename(from, to) == 0;
}

FileReader::~FileReader() { close(); }

bool FileReader::open(const char* path) {
  close();
  if (!isRegularFile(path)) return false;
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  struct stat st;
  // The size comes from the open stream's descriptor, so it belongs to the file actually opened.
  if (fstat(fileno(f), &st) != 0 || st.st_size < 0) {
    std::fclose(f);
    return false;
  }
  handle_ = f;
  size_ = static_cast<uint64_t>(st.st_size);
  return true;
}

void FileReader::close() {
  if (handle_) std::fclose(static_cast<FILE*>(handle_));
  handle_ = nullptr;
  size_ = 0;
}

bool FileReader::readAt(uint64_t offset, void* dst, size_t len) {
  if (!handle_ || offset > size_ || len > size_ - offset) return false;
  FILE* f = static_cast<FILE*>(handle_);
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  // fread returning fewer than len bytes, from an error or the end of file, makes the read fail.
  return std::fread(dst, 1, len, f) == len;
}

bool isRegularFile(const char* path) {
  if (!path || !*path) return false;
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool fileModifiedTime(const char* path, uint64_t& time) {
  struct stat st;
  if (!path || !*path || stat(path, &st) != 0) return false;
  time = uint64_t(st.st_mtim.tv_sec) * 1000000000u + uint64_t(st.st_mtim.tv_nsec);
  return true;
}

}  // namespace platform
#endif

namespace platform {

ReadFileResult readWholeFile(const char* path, std::vector<uint8_t>& out, uint64_t maxBytes) {
  out.clear();
  FileReader f;
  if (!f.open(path)) return ReadFileResult::Missing;
  // The size is checked before any allocation, so an oversized file costs no memory; an empty file
  // skips readAt and returns Ok with out empty.
  if (f.size() > maxBytes) return ReadFileResult::TooLarge;
  try {
    out.resize(static_cast<size_t>(f.size()));
  } catch (const std::bad_alloc&) {
    out.clear();
    return ReadFileResult::OutOfMemory;
  }
  if (!out.empty() && !f.readAt(0, out.data(), out.size())) {
    out.clear();
    return ReadFileResult::ReadError;
  }
  return ReadFileResult::Ok;
}

}  // namespace platform
