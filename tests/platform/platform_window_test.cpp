// The window behind a device context: without one there is no size and no place, and the
// caller's values stay as they were.
#include "platform/platform_window.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformWindow, NoWindowLeavesTheCallersValues) {
  int width = 640, height = 480, fromLeft = 3, fromBottom = 4;
  EXPECT_FALSE(platform::windowClientSize(nullptr, width, height));
  EXPECT_FALSE(platform::windowMonitorOffset(nullptr, fromLeft, fromBottom));
#ifndef _WIN32
  int notAWindow = 0;  // natively there are no windows at all
  EXPECT_FALSE(platform::windowClientSize(&notAWindow, width, height));
  EXPECT_FALSE(platform::windowMonitorOffset(&notAWindow, fromLeft, fromBottom));
#endif
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(fromLeft, 3);
  EXPECT_EQ(fromBottom, 4);
}

}  // namespace
