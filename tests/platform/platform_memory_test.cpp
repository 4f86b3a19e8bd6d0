// Reading memory the module does not own: a copy happens only when every byte can be read.
#include "platform/platform_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/guarded_pages.h"

namespace {

TEST(PlatformMemory, CopiesOnlyWhenEveryByteIsReadable) {
  testsupport::GuardedPage page;
  std::memcpy(page.end() - 4, "tail", 4);  // the last bytes before a page that faults
  char out[8];
  std::memset(out, '.', sizeof out);
  EXPECT_TRUE(platform::copyIfReadable(out, page.end() - 4, 4));
  EXPECT_EQ(std::string(out, 5), "tail.");

  // One byte over the end, a range that starts in the fault page, and none at all.
  std::memset(out, '.', sizeof out);
  EXPECT_FALSE(platform::copyIfReadable(out, page.end() - 4, 5));
  EXPECT_FALSE(platform::copyIfReadable(out, page.begin() - 2, 4));
  EXPECT_FALSE(platform::copyIfReadable(out, nullptr, 4));
  EXPECT_EQ(std::string(out, sizeof out), "........");
  EXPECT_FALSE(platform::copyIfReadable(nullptr, page.begin(), 4));
  EXPECT_TRUE(platform::copyIfReadable(out, page.begin(), 0));
}

}  // namespace
