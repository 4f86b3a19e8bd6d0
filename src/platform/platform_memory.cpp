#include "platform/platform_memory.h"

#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace platform {

#if defined(_WIN32)
namespace {
bool readableProtection(DWORD p) {
  if (p & (PAGE_GUARD | PAGE_NOACCESS)) return false;
  const DWORD base = p & 0xFF;
  return base == PAGE_READONLY || base == PAGE_READWRITE || base == PAGE_WRITECOPY ||
         base == PAGE_EXECUTE_READ || base == PAGE_EXECUTE_READWRITE ||
         base == PAGE_EXECUTE_WRITECOPY;
}
}  // namespace

bool copyIfReadable(void* dst, const void* src, size_t n) {
  if (!src || !dst) return false;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(src);
  if (begin + n < begin) return false;
  const uintptr_t end = begin + n;
  // Every region the range touches must be committed and readable.
  for (uintptr_t at = begin; at < end;) {
    MEMORY_BASIC_INFORMATION mbi{};
    if (VirtualQuery(reinterpret_cast<const void*>(at), &mbi, sizeof mbi) != sizeof mbi) return false;
    if (mbi.State != MEM_COMMIT || !readableProtection(mbi.Protect)) return false;
    const uintptr_t regionEnd = reinterpret_cast<uintptr_t>(mbi.BaseAddress) + mbi.RegionSize;
    if (regionEnd <= at) return false;
    at = regionEnd;
  }
  std::memcpy(dst, src, n);
  return true;
}
#else
namespace {
// Reads n bytes of this process through the kernel, which reports an unreadable source instead of
// faulting (and may have copied the bytes before it).
bool readOwnMemory(void* dst, const void* src, size_t n) {
  iovec local{dst, n};
  iovec remote{const_cast<void*>(src), n};
  return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(n);
}
}  // namespace

bool copyIfReadable(void* dst, const void* src, size_t n) {
  if (!src || !dst) return false;
  if (n == 0) return true;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(src);
  if (begin + n < begin) return false;
  // Pages are readable as a whole: one byte of each page the range touches first, so that dst
  // stays untouched when a later page cannot be read.
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  unsigned char probe;
  for (uintptr_t at = begin; at < begin + n; at = (at / page + 1) * page)
    if (!readOwnMemory(&probe, reinterpret_cast<const void*>(at), 1)) return false;
  return readOwnMemory(dst, src, n);
}
#endif

}  // namespace platform
