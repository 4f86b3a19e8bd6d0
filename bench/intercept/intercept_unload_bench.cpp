// Loads and frees a module (the built ZAX.dll, or the one named on the command line) many times in
// one process and prints how much the process grows per load/free cycle, split by where it grows:
// committed private memory (a VirtualQuery walk), the heaps' busy blocks (HeapWalk), executable
// private regions (trampoline blocks), handles and threads. Passes or fails nothing.
//
//   scripts/wine-run.sh build/win32/bench/intercept/intercept_unload_bench.exe [module] [cycles] [--blocks]
//
// --blocks also lists the heap blocks that the cycles left behind, by size, with the first bytes of
// one of each size, and every address they hold inside the module's image, as an offset from its
// base (an object's vtable names its class: i686-w64-mingw32-nm -C ZAX.dll, plus the image base).

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "support/process_usage_win32.h"

namespace {

using wintest::Block;
using wintest::Blocks;
using wintest::Snapshot;
using wintest::snapshot;

uintptr_t g_imageBase = 0, g_imageEnd = 0;  // the module's image while it was loaded

void printLeftBlocks(const Blocks& before, const Blocks& after, int cycles) {
  std::map<DWORD, std::pair<int, const void*>> bySize;  // size -> count, one block
  std::map<uintptr_t, int> imageRefs;                    // offset in the image -> blocks holding it
  std::map<DWORD, double> byHeap;                        // heap index -> bytes
  for (const Block& b : after.list) {
    if (before.has(b)) continue;
    auto& entry = bySize[b.size];
    ++entry.first;
    entry.second = b.address;
    byHeap[b.heap] += b.size;
    for (DWORD i = 0; i + 4 <= b.size && i < 64; i += 4) {
      uint32_t v;
      std::memcpy(&v, static_cast<const char*>(b.address) + i, 4);
      if (v >= g_imageBase && v < g_imageEnd) ++imageRefs[v - g_imageBase];
    }
  }
  std::vector<std::pair<double, DWORD>> order;
  for (const auto& [size, entry] : bySize) order.emplace_back(double(size) * entry.first, size);
  std::sort(order.rbegin(), order.rend());
  std::printf("  heap blocks left behind per heap (0 is the process heap):");
  for (const auto& [heap, bytes] : byHeap) std::printf(" [%lu] %.0f bytes", static_cast<unsigned long>(heap), bytes / cycles);
  std::printf("\n  largest totals first (size x count per cycle: first bytes)\n");
  for (size_t k = 0; k < order.size() && k < 25; ++k) {
    const DWORD size = order[k].second;
    const auto& entry = bySize[size];
    char sample[49] = {};
    const auto* bytes = static_cast<const unsigned char*>(entry.second);
    for (size_t i = 0; i < 48 && i < size; ++i) sample[i] = bytes[i] >= 32 && bytes[i] < 127 ? char(bytes[i]) : '.';
    std::printf("    %7lu x %6.2f  %s\n", static_cast<unsigned long>(size), double(entry.first) / cycles, sample);
  }
  std::printf("  addresses inside the module (image base 0x%lx) held by those blocks, per cycle\n",
              static_cast<unsigned long>(g_imageBase));
  std::vector<std::pair<int, uintptr_t>> refs;
  for (const auto& [offset, count] : imageRefs) refs.emplace_back(count, offset);
  std::sort(refs.rbegin(), refs.rend());
  for (size_t k = 0; k < refs.size() && k < 40; ++k) {
    std::printf("    +0x%06lx x %6.2f\n", static_cast<unsigned long>(refs[k].second), double(refs[k].first) / cycles);
  }
}

bool cycle(const char* module) {
  HMODULE m = LoadLibraryA(module);
  if (m == nullptr) return false;
  MODULEINFO info{};
  if (GetModuleInformation(GetCurrentProcess(), m, &info, sizeof info)) {
    g_imageBase = reinterpret_cast<uintptr_t>(info.lpBaseOfDll);
    g_imageEnd = g_imageBase + info.SizeOfImage;
  }
  return FreeLibrary(m) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* module = argc > 1 ? argv[1] : "ZAX.dll";
  const int cycles = argc > 2 ? std::atoi(argv[2]) : 100;
  const bool listBlocks = argc > 3 && std::strcmp(argv[3], "--blocks") == 0;
  constexpr int kWarmUp = 3;  // system libraries the module pulls in stay loaded after the first
  for (int k = 0; k < kWarmUp; ++k) {
    if (!cycle(module)) {
      std::printf("cannot load %s (error %lu)\n", module, GetLastError());
      return 1;
    }
  }
  Blocks blocksBefore, blocksAfter;
  const Snapshot a = snapshot(listBlocks ? &blocksBefore : nullptr);
  for (int k = 0; k < cycles; ++k) {
    if (!cycle(module)) return 1;
  }
  const Snapshot b = snapshot(listBlocks ? &blocksAfter : nullptr);
  const double n = cycles;
  std::printf("%s: %d load/free cycles after %d to warm up; growth per cycle\n", module, cycles, kWarmUp);
  std::printf("  committed private memory  %10.0f bytes (VirtualQuery walk)\n", (b.privateCommitted - a.privateCommitted) / n);
  std::printf("    of which executable     %10.0f bytes, %+d regions in all\n",
              (b.executablePrivate - a.executablePrivate) / n, b.executableRegions - a.executableRegions);
  std::printf("  busy heap blocks          %10.0f bytes (%d heaps, %+d in all)\n", (b.heapBusy - a.heapBusy) / n,
              b.heaps, b.heaps - a.heaps);
  std::printf("  private bytes             %10.0f bytes (GetProcessMemoryInfo)\n", (b.privateUsage - a.privateUsage) / n);
  std::printf("  working set               %10.0f bytes\n", (b.workingSet - a.workingSet) / n);
  std::printf("  handles %+ld, threads %+d in all\n", static_cast<long>(b.handles) - static_cast<long>(a.handles),
              b.threads - a.threads);
  if (listBlocks) printLeftBlocks(blocksBefore, blocksAfter, cycles);
  return 0;
}
