// The module's table of OpenGL entry points: every entry the module calls is filled from the
// system, and buffer objects count only when all their entry points are there.
#include "platform/platform_gl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>

namespace {

void ZAX_APIENTRY stub() {}

template <typename P>
void fill(P& entry) {
  entry = reinterpret_cast<P>(&stub);
}

void fillBufferObjects(platform::RealPointers& t) {
  fill(t.glGenBuffers);
  fill(t.glBindBuffer);
  fill(t.glBufferData);
  fill(t.glMapBuffer);
  fill(t.glUnmapBuffer);
  fill(t.glDeleteBuffers);
}

TEST(PlatformGl, TheSystemTableFillsEveryEntry) {
  platform::RealPointers t = platform::systemGl();
#if defined(_WIN32)
  // Buffer objects come from the driver at run time (the module's extension loader).
  EXPECT_FALSE(platform::hasBufferObjects(t));
  fillBufferObjects(t);
#else
  // Natively there is no WGL or GDI; buffer objects are the system's functions.
  EXPECT_TRUE(platform::hasBufferObjects(t));
  fill(t.wglCreateContext);
  fill(t.wglDeleteContext);
  fill(t.wglMakeCurrent);
  fill(t.SwapBuffers);
  fill(t.wglGetProcAddress);
  fill(t.ChoosePixelFormat);
  fill(t.SetPixelFormat);
#endif
  // Every entry is a pointer: none may be left out of the table the module starts with.
  static_assert(sizeof t % sizeof(void*) == 0, "a table of pointers");
  void* entries[sizeof t / sizeof(void*)];
  std::memcpy(entries, &t, sizeof t);
  for (size_t i = 0; i < sizeof t / sizeof(void*); ++i) EXPECT_NE(entries[i], nullptr) << "entry " << i;

  const platform::RealPointers system = platform::systemGl();
  EXPECT_EQ(std::memcmp(&platform::real(), &system, sizeof system), 0);
}

TEST(PlatformGl, BufferObjectsNeedAllSixEntryPoints) {
  platform::RealPointers t{};
  EXPECT_FALSE(platform::hasBufferObjects(t));
  fillBufferObjects(t);
  EXPECT_TRUE(platform::hasBufferObjects(t));
  const std::function<void(platform::RealPointers&)> drop[] = {
      [](platform::RealPointers& p) { p.glGenBuffers = nullptr; },
      [](platform::RealPointers& p) { p.glBindBuffer = nullptr; },
      [](platform::RealPointers& p) { p.glBufferData = nullptr; },
      [](platform::RealPointers& p) { p.glMapBuffer = nullptr; },
      [](platform::RealPointers& p) { p.glUnmapBuffer = nullptr; },
      [](platform::RealPointers& p) { p.glDeleteBuffers = nullptr; },
  };
  for (size_t i = 0; i < std::size(drop); ++i) {
    platform::RealPointers missing = t;
    drop[i](missing);
    EXPECT_FALSE(platform::hasBufferObjects(missing)) << "without entry point " << i;
  }
}

}  // namespace
