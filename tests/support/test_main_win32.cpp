// The main of every Windows test program: GoogleTest's, and before the process ends it waits until
// none of its threads is still starting or ending.
//
// Why: GoogleTest starts a thread at its first per-thread value (on Windows a watcher of the main
// thread). A test program that runs in a millisecond returns from main while that thread may still
// be starting, and under load Wine ends such a process with SIGSEGV after the tests have passed
// (killing a thread that is still in its start-up, while the DLLs' detach is under way: winmm's
// sound drivers write the registry then). A process that ends only once each of its threads has
// started (or ended for good) never meets that.
#include <windows.h>
#include <tlhelp32.h>

#include <gmock/gmock.h>

namespace {

// Threads of this process whose start-up has run (the thread attach of every module), less those
// that ended (their detach).
volatile LONG g_started = 0;

void NTAPI onThread(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH) InterlockedIncrement(&g_started);
  if (reason == DLL_THREAD_DETACH) InterlockedDecrement(&g_started);
}

// The other threads this process has, starting, running or ending; -1 when they cannot be listed.
int otherThreads() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int n = 0;
  for (BOOL ok = Thread32First(snapshot, &entry); ok; ok = Thread32Next(snapshot, &entry))
    n += entry.th32OwnerProcessID == GetCurrentProcessId() && entry.th32ThreadID != GetCurrentThreadId();
  CloseHandle(snapshot);
  return n;
}

// Until every other thread has started and none is between its detach and its end. A thread that
// never starts (created suspended and left so) would hold the wait: it ends after ten seconds.
void waitForThreadsToSettle() {
  const DWORD from = GetTickCount();
  for (;;) {
    const int others = otherThreads();
    if (others < 0 || g_started >= others || GetTickCount() - from > 10000) return;
    Sleep(1);
  }
}

}  // namespace

// The program's thread callback (the PE TLS directory's list, which the C runtime brackets).
extern "C" __attribute__((section(".CRT$XLY"), used)) const PIMAGE_TLS_CALLBACK zax_test_thread_callback = onThread;

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  const int result = RUN_ALL_TESTS();
  waitForThreadsToSettle();
  return result;
}
