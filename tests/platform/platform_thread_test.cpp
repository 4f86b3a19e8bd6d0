// Worker threads: started with their argument, waited for, or left to end on their own.
#include "platform/platform_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

void addOne(void* arg) { static_cast<std::atomic<int>*>(arg)->fetch_add(1); }

// Waits until the gate opens, then counts.
struct Gated {
  std::atomic<bool> open{false};
  std::atomic<int> done{0};
};
void waitAtGate(void* arg) {
  auto* g = static_cast<Gated*>(arg);
  while (!g->open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  g->done.fetch_add(1);
}

TEST(PlatformThread, AWaitedThreadHasRunItsFunctionOnce) {
  std::atomic<int> runs{0};
  platform::ModuleThread* t = platform::startModuleThread(addOne, &runs);
  ASSERT_NE(t, nullptr);
  platform::waitModuleThread(t);
  EXPECT_EQ(runs.load(), 1);

  EXPECT_EQ(platform::startModuleThread(nullptr, &runs), nullptr);
  platform::waitModuleThread(nullptr);
  platform::forgetModuleThread(nullptr);
  EXPECT_EQ(runs.load(), 1);
}

TEST(PlatformThread, AForgottenThreadRunsOnToItsEnd) {
  static Gated gate;  // outlives the thread, which nothing waits for
  platform::ModuleThread* t = platform::startModuleThread(waitAtGate, &gate);
  ASSERT_NE(t, nullptr);
  platform::forgetModuleThread(t);
  gate.open = true;
  for (int i = 0; i < 5000 && gate.done.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(gate.done.load(), 1);
}

}  // namespace
