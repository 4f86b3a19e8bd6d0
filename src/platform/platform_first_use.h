#pragma once
// An object made at its first use (a function-local static, so start-up order never matters),
// whose address is then read inline: for the process-wide tables the hooks of the host's every
// OpenGL call reach, where the static's guard and a call per reach showed in the host's time.
#include <atomic>

namespace platform {

template <typename T>
class FirstUse {
 public:
  // The object. `make` returns it (a function-local static of its own, so the same object every
  // time); it runs again only while first uses race.
  T& get(T& (*make)()) {
    T* p = made_.load(std::memory_order_acquire);
    if (p != nullptr) return *p;
    T& t = make();
    made_.store(&t, std::memory_order_release);
    return t;
  }

 private:
  std::atomic<T*> made_{nullptr};  // constant-initialised: valid before any constructor runs
};

}  // namespace platform

// On a variable's definition: the hooks of the host's every OpenGL call read it. The linker merges
// the section into .data, these variables side by side, so they share one or two cache lines
// instead of one each (the host's driver work between two calls evicts them).
#if defined(__MINGW32__)
#define ZAX_HOT __attribute__((section(".data$zax_hot")))
#else
#define ZAX_HOT
#endif
