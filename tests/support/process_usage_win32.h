#pragma once
// How much of the process is in use, for tests and benchmarks that load and free the module many
// times: committed private memory (a VirtualQuery walk, its executable part), the busy blocks of
// every heap (HeapWalk; optionally the blocks themselves), handles and threads.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace wintest {

struct Snapshot {
  double privateCommitted = 0;  // bytes of MEM_PRIVATE committed pages
  double executablePrivate = 0; // of which executable
  int executableRegions = 0;
  double heapBusy = 0;          // bytes in busy heap blocks, all heaps
  int heaps = 0;
  double privateUsage = 0;      // GetProcessMemoryInfo's view
  double workingSet = 0;
  DWORD handles = 0;
  int threads = 0;
};

inline void walkMemory(Snapshot& s) {
  constexpr DWORD kExecutable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  const auto* p = static_cast<const uint8_t*>(nullptr);
  MEMORY_BASIC_INFORMATION mbi;
  while (VirtualQuery(p, &mbi, sizeof mbi) == sizeof mbi) {
    if (mbi.State == MEM_COMMIT && mbi.Type == MEM_PRIVATE) {
      s.privateCommitted += static_cast<double>(mbi.RegionSize);
      if (mbi.Protect & kExecutable) {
        s.executablePrivate += static_cast<double>(mbi.RegionSize);
        ++s.executableRegions;
      }
    }
    const auto* next = static_cast<const uint8_t*>(mbi.BaseAddress) + mbi.RegionSize;
    if (next <= p) break;
    p = next;
  }
}

// Filled without allocating during the walk: its own blocks would count as left behind.
struct Block {
  const void* address;
  DWORD size;
  DWORD heap;  // index in GetProcessHeaps' list
  bool operator<(const Block& o) const { return address < o.address || (address == o.address && size < o.size); }
};
struct Blocks {
  std::vector<Block> list;
  Blocks() { list.reserve(1 << 20); }
  bool has(const Block& b) const { return std::binary_search(list.begin(), list.end(), b); }
};

inline void walkHeaps(Snapshot& s, Blocks* blocks = nullptr) {
  std::vector<HANDLE> heaps(256);
  DWORD n = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  if (n > heaps.size()) n = static_cast<DWORD>(heaps.size());
  s.heaps = static_cast<int>(n);
  for (DWORD k = 0; k < n; ++k) {
    if (!HeapLock(heaps[k])) continue;
    PROCESS_HEAP_ENTRY e{};
    while (HeapWalk(heaps[k], &e)) {
      if (!(e.wFlags & PROCESS_HEAP_ENTRY_BUSY)) continue;
      s.heapBusy += static_cast<double>(e.cbData);
      if (blocks && blocks->list.size() < blocks->list.capacity()) blocks->list.push_back(Block{e.lpData, e.cbData, k});
    }
    HeapUnlock(heaps[k]);
  }
  if (blocks) std::sort(blocks->list.begin(), blocks->list.end());
}

inline int countThreads() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 t{};
  t.dwSize = sizeof t;
  int count = 0;
  for (BOOL ok = Thread32First(snap, &t); ok; ok = Thread32Next(snap, &t)) {
    if (t.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snap);
  return count;
}

inline Snapshot snapshot(Blocks* blocks = nullptr) {
  Snapshot s;
  walkMemory(s);
  walkHeaps(s, blocks);
  PROCESS_MEMORY_COUNTERS_EX pmc{};
  pmc.cb = sizeof pmc;
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc)) {
    s.privateUsage = static_cast<double>(pmc.PrivateUsage);
    s.workingSet = static_cast<double>(pmc.WorkingSetSize);
  }
  GetProcessHandleCount(GetCurrentProcess(), &s.handles);
  s.threads = countThreads();
  return s;
}

}  // namespace wintest
