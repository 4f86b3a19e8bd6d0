// Times the module's start-up and shutdown transactions (66 real functions attached, then detached)
// and the cost a hook adds to a call. Prints the figures; passes or fails nothing.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "intercept/intercept.h"
#include "support/interception_table.h"

namespace {

using namespace intercept_test;

// The counter frequency is queried once, when the static is first initialised; each call then
// divides the current counter by it.
double seconds() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// median sorts the samples in place and returns the upper middle value; min scans for the
// smallest.
struct Stats {
  std::vector<double> samples;
  void add(double s) { samples.push_back(s); }
  double median() {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
  }
  double min() { return *std::min_element(samples.begin(), samples.end()); }
};

// Times a whole transaction, from begin to commit, in `total`, and the commit step alone in
// `commitOnly`. On attach, each row's slot is first loaded with the real function. If a row fails,
// its name and error are printed, the transaction is aborted and false is returned without any
// timing.
bool transaction(void* const functions[], bool attach, double& total, double& commitOnly) {
  const double t0 = seconds();
  if (intercept::begin() != intercept::kOk) return false;
  intercept::updateThread(GetCurrentThread());
  for (size_t k = 0; k < kTableRows; ++k) {
    if (attach) passThroughReal[k] = functions[k];
    const long e = attach ? intercept::attach(&passThroughReal[k], passThroughHook(k))
                          : intercept::detach(&passThroughReal[k], passThroughHook(k));
    if (e != intercept::kOk) {
      std::printf("%s %s: error %ld\n", attach ? "attach" : "detach", kTable[k].name, e);
      intercept::abort();
      return false;
    }
  }
  const double t1 = seconds();
  if (intercept::commit() != intercept::kOk) return false;
  const double t2 = seconds();
  total = t2 - t0;
  commitOnly = t2 - t1;
  return true;
}

// The slot that attach rewrites; hookWork calls whatever address it holds.
void* realWork = nullptr;

// noinline keeps a real function body in place for the hook to patch, and the empty volatile asm
// keeps the body from being optimised away.
__attribute__((noinline)) int __cdecl work(int x) {
  asm volatile("");
  return x * 3 + 1;
}

__attribute__((noinline)) int __cdecl hookWork(int x) { return reinterpret_cast<int(__cdecl*)(int)>(realWork)(x); }

// Example: 0.02 s for 20000000 calls gives 1 ns per call.
double nsPerCall(int(__cdecl* function)(int), int calls) {
  // Comparing the sum with 42 uses the result, so the loop cannot be dropped.
  int(__cdecl* volatile fn)(int) = function;  // an indirect call the compiler cannot inline
  int acc = 0;
  const double t0 = seconds();
  for (int i = 0; i < calls; ++i) acc += fn(i);
  const double t = seconds() - t0;
  if (acc == 42) std::printf(" ");
  return t * 1e9 / calls;
}

}  // namespace

int main() {
  void* functions[kTableRows];
  if (!loadTable(functions)) {
    std::printf("intercept_bench: a function of the table is missing\n");
    return 1;
  }
  constexpr int kRounds = 50;
  Stats attachTotal, attachCommit, detachTotal, detachCommit;
  // Rounds 0 to 50 make 51 passes; round 0 is discarded, which leaves kRounds samples.
  for (int round = 0; round <= kRounds; ++round) {
    double total = 0, commitOnly = 0;
    if (!transaction(functions, true, total, commitOnly)) return 1;
    if (round > 0) attachTotal.add(total), attachCommit.add(commitOnly);  // round 0 warms up
    if (!transaction(functions, false, total, commitOnly)) return 1;
    if (round > 0) detachTotal.add(total), detachCommit.add(commitOnly);
  }
  std::printf("66 real functions, %d rounds (median / min, microseconds)\n", kRounds);
  std::printf("  attach transaction (begin..commit)   %8.1f / %8.1f\n", attachTotal.median() * 1e6, attachTotal.min() * 1e6);
  std::printf("    of which commit                    %8.1f / %8.1f\n", attachCommit.median() * 1e6, attachCommit.min() * 1e6);
  std::printf("  detach transaction (begin..commit)   %8.1f / %8.1f\n", detachTotal.median() * 1e6, detachTotal.min() * 1e6);
  std::printf("    of which commit                    %8.1f / %8.1f\n", detachCommit.median() * 1e6, detachCommit.min() * 1e6);

  constexpr int kCalls = 20000000;
  Stats direct, hooked;
  // Each round times the direct calls first, then attaches and times the same `work` pointer while
  // it is hooked, then detaches so the next direct timing runs unhooked. Only the commit results
  // are checked.
  for (int round = 0; round < 5; ++round) {
    direct.add(nsPerCall(work, kCalls));
    realWork = reinterpret_cast<void*>(work);
    intercept::begin();
    intercept::attach(&realWork, reinterpret_cast<void*>(hookWork));
    if (intercept::commit() != intercept::kOk) return 1;
    hooked.add(nsPerCall(work, kCalls));
    intercept::begin();
    intercept::detach(&realWork, reinterpret_cast<void*>(hookWork));
    if (intercept::commit() != intercept::kOk) return 1;
  }
  std::printf("call overhead, %d calls x 5 (median ns per call)\n", kCalls);
  std::printf("  direct %.2f  hooked %.2f  added by the hook %.2f (ratio %.2f)\n", direct.median(), hooked.median(),
              hooked.median() - direct.median(), hooked.median() / direct.median());
  return 0;
}
