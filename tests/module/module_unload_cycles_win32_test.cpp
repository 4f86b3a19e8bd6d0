// An outside program may load and free ZAX.dll many times in one process. Each cycle must give
// back what it took: memory (committed private pages, heap blocks), handles and threads, whether
// the program only loaded the module or also started and stopped its tracking system through BT.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/module_files_win32.h"
#include "support/process_usage_win32.h"
#include "support/temp_folder.h"
#include "zax_tracker.h"

namespace {

// A copy of the module in a folder of its own: no settings files of other runs, no plug-ins.
std::string moduleCopy() {
  const std::string folder = testsupport::makeTempDir("zax-cycles-");
  EXPECT_FALSE(folder.empty());
  const std::string dll = folder + "\\ZAX.dll";
  EXPECT_TRUE(wintest::installFile(ZAX_MODULE_DLL, dll)) << GetLastError();
  return dll;
}

// One cycle; with tracking, the way an outside program uses the module as a head tracker.
bool cycle(const std::string& dll, bool tracking) {
  HMODULE m = LoadLibraryA(dll.c_str());
  if (!m) return false;
  if (tracking) {
    using ListFn = const char* (*)();
    using SetFn = bool (*)(int);
    using DataFn = ZAX_Info* (*)();
    using KillFn = void (*)();
    auto list = wintest::exported<ListFn>(m, "_ZN2BT15GetTrackersListEv");
    auto set = wintest::exported<SetFn>(m, "_ZN2BT10SetTrackerEi");
    auto data = wintest::exported<DataFn>(m, "_ZN2BT7GetDataEv");
    auto kill = wintest::exported<KillFn>(m, "_ZN2BT4KillEv");
    if (!(list && set && data && kill)) return false;
    list();
    set(0x8002);  // ZovevUvu: a sway computed on every request
    for (int i = 0; i < 3; ++i) data();
    kill();
  }
  return FreeLibrary(m) != 0;
}

// The four camera images (3 MB) that the tracking system's start allocates are freed by its kill,
// before the module is unloaded.
TEST(UnloadCycles, KillGivesBackTheCameraImages) {
  const std::string dll = moduleCopy();
  HMODULE m = LoadLibraryA(dll.c_str());
  ASSERT_NE(m, nullptr);
  auto list = wintest::exported<const char* (*)()>(m, "_ZN2BT15GetTrackersListEv");
  auto kill = wintest::exported<void (*)()>(m, "_ZN2BT4KillEv");
  ASSERT_TRUE(list && kill);
  list();
  const wintest::Snapshot started = wintest::snapshot();
  kill();
  const wintest::Snapshot killed = wintest::snapshot();
  const double heapFreed = started.heapBusy - killed.heapBusy;
  const double pagesFreed = started.privateCommitted - killed.privateCommitted;
  std::printf("kill freed %.0f bytes of heap blocks, %.0f bytes of committed pages\n", heapFreed, pagesFreed);
  EXPECT_GE(std::max(heapFreed, pagesFreed), 2.0 * (640 * 480 * 4 + 320 * 240 * 4));
  EXPECT_TRUE(FreeLibrary(m));
  DeleteFileA(dll.c_str());
}

TEST(UnloadCycles, HundredLoadsAndFreesGiveEverythingBack) {
  const std::string dll = moduleCopy();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(cycle(dll, i % 2 == 1));  // the process's own first-time costs
  const wintest::Snapshot before = wintest::snapshot();
  constexpr int kCycles = 100;
  for (int i = 0; i < kCycles; ++i) ASSERT_TRUE(cycle(dll, i % 2 == 1)) << "cycle " << i;
  const wintest::Snapshot after = wintest::snapshot();
  const double privatePerCycle = (after.privateCommitted - before.privateCommitted) / kCycles;
  const double heapPerCycle = (after.heapBusy - before.heapBusy) / kCycles;
  std::printf("per cycle: %.0f bytes committed, %.0f bytes of heap blocks; handles %+ld, threads %+d\n",
              privatePerCycle, heapPerCycle, long(after.handles) - long(before.handles),
              after.threads - before.threads);
  // Before the module freed what it made, a cycle kept about 123 KB. What is left is about 0.6 KB
  // of our own and about 1.2 KB that the statically linked OpenCV core keeps in the singletons it
  // creates at load and never frees (measured: 637 bytes a cycle before the IR tracker brought
  // OpenCV in, 1838 after), and no trampoline page, thread or handle.
  EXPECT_LT(privatePerCycle, 3072.0);
  EXPECT_LT(heapPerCycle, 2560.0);
  EXPECT_LE(after.handles, before.handles + 2);
  EXPECT_EQ(after.threads, before.threads);
  DeleteFileA(dll.c_str());
}

}  // namespace
