/*
 * Replaces module data files whole and reads a bounded prefix of them. temporaryPathFor picks the
 * side file that each platform's writeFileReplacing writes, flushes and renames over the target,
 * while readFileStart copies up to a byte limit. The Windows build converts UTF-8 paths to wide
 * ones before each call; the native build uses POSIX descriptors and also flushes the folder after
 * the rename.
 */
#include "platform/platform_data_files.h"

#include <cstdio>
#include <cstring>

namespace platform {

bool temporaryPathFor(const char* path, char* out, size_t outSize) {
  constexpr size_t kMaxName = 255;
  static const char kSuffix[] = ".zaxtmp";
  constexpr size_t kSuffixLen = sizeof kSuffix - 1;
  if (!path || !out || outSize == 0) return false;
  // memchr over at most outSize bytes finds the terminator only when path and its '\0' fit in out,
  // so the later copy of len + 1 bytes stays in bounds.
  const void* end = std::memchr(path, '\0', outSize);
  if (!end) return false;  // the target itself does not fit
  const size_t len = static_cast<size_t>(static_cast<const char*>(end) - path);
  if (len == 0) return false;
  size_t nameStart = 0;
  // nameStart ends just past the last separator of either kind; e.g. "cfg/keys.ini" gives 4,
  // leaving an 8-byte name.
  for (size_t i = 0; i < len; ++i)
    if (path[i] == '\\' || path[i] == '/') nameStart = i + 1;
  const size_t nameLen = len - nameStart;
  if (nameLen == 0) return false;
  std::memcpy(out, path, len + 1);
  // The suffix needs room for itself and the terminator, and the name may grow to 255 bytes at
  // most; e.g. an 8-byte name becomes 15 bytes.
  if (len + kSuffixLen < outSize && nameLen + kSuffixLen <= kMaxName) {
    std::memcpy(out + len, kSuffix, kSuffixLen + 1);
  } else {
    // The fallback keeps the length, and turning '~' into '_' keeps the temporary name apart from
    // a target that already ends in '~'.
    char& last = out[len - 1];
    last = last == '~' ? '_' : '~';
  }
  return true;
}

}  // namespace platform

#ifdef _WIN32
#include <windows.h>

#include "platform/platform_utf8_win32.h"

namespace platform {

bool writeFileReplacing(const char* path, const void* data, size_t size) {
  // UTF-8 takes up to three bytes for each of the platform's path characters.
  char tmp[3 * MAX_PATH];
  std::wstring wideTmp, widePathTo;
  if (!temporaryPathFor(path, tmp, sizeof tmp) || (size > 0 && !data) || !widePath(tmp, wideTmp) ||
      !widePath(path, widePathTo))
    return false;
  HANDLE h = CreateFileW(wideTmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  const auto* p = static_cast<const unsigned char*>(data);
  size_t left = size;
  while (ok && left > 0) {
    // Writes go in pieces of at most 1 MiB so each count fits a DWORD; a call that writes nothing
    // ends the loop as a failure instead of repeating.
    DWORD chunk = left > 0x100000u ? 0x100000u : static_cast<DWORD>(left);
    DWORD done = 0;
    if (!WriteFile(h, p, chunk, &done, nullptr) || done == 0) {
      ok = false;
      break;
    }
    p += done;
    left -= done;
  }
  // The flush comes before the close and the rename, so the renamed file already holds the data on
  // disk; any failed step removes the temporary file below.
  if (ok && !FlushFileBuffers(h)) ok = false;
  if (!CloseHandle(h)) ok = false;
  if (ok && !MoveFileExW(wideTmp.c_str(), widePathTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    ok = false;
  if (!ok) DeleteFileW(wideTmp.c_str());
  return ok;
}

long readFileStart(const char* path, void* dst, size_t maxBytes) {
  std::wstring wide;
  if (!path || !*path || !widePath(path, wide)) return -1;
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return -1;
  auto* p = static_cast<unsigned char*>(dst);
  size_t got = 0;
  while (got < maxBytes) {
    DWORD chunk = (maxBytes - got) > 0x100000u ? 0x100000u : static_cast<DWORD>(maxBytes - got);
    DWORD n = 0;
    if (!ReadFile(h, p + got, chunk, &n, nullptr) || n == 0) break;
    got += n;
  }
  CloseHandle(h);
  return static_cast<long>(got);
}


}  // namespace platform

#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool writeFileReplacing(const char* path, const void* data, size_t size) {
  char tmp[4096];
  if (!temporaryPathFor(path, tmp, sizeof tmp) || (size > 0 && !data)) return false;
  int fd = ::open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  const auto* p = static_cast<const unsigned char*>(data);
  size_t left = size;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    // An interrupted write is tried again; any other zero or negative count fails the whole write.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(tmp, path) != 0) ok = false;
  if (!ok) {
    ::unlink(tmp);
    return false;
  }
  // Make the rename itself durable.
  char folder[4096];
  // The folder is the path up to its last '/', "/" for a file at the root, and "." for a bare
  // name; e.g. "a/b.ini" syncs "a".
  std::snprintf(folder, sizeof folder, "%s", path);
  char* slash = std::strrchr(folder, '/');
  if (slash) {
    if (slash == folder) slash[1] = '\0'; else *slash = '\0';
  } else {
    std::strcpy(folder, ".");
  }
  int dfd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

long readFileStart(const char* path, void* dst, size_t maxBytes) {
  // Only regular files are opened, so a folder name gives -1 instead of a read.
  if (!isRegularFile(path)) return -1;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  auto* p = static_cast<unsigned char*>(dst);
  size_t got = 0;
  while (got < maxBytes) {
    ssize_t n = ::read(fd, p + got, maxBytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return static_cast<long>(got);
}


}  // namespace platform
#endif
