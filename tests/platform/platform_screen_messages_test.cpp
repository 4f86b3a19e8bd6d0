// The on-screen message queue and the two debug texts, as the module writes into them (the
// overlay's drawing of them is tested with the overlay).
#include "platform/platform_screen_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

double gNow = 1000;

class ScreenMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setMessageClock([] { return gNow; });
    platform::clearMessages();
    platform::clearDebugLog();
    platform::clearFrameDebugText();
  }
  void TearDown() override {
    platform::setMessageClock(nullptr);
    platform::clearMessages();
    platform::clearDebugLog();
    platform::clearFrameDebugText();
  }
};

std::string texts() {
  std::string out;
  platform::QueuedMessage m;
  for (int i = 0; platform::queuedMessage(i, m); ++i) out += std::string(m.text) + " ";
  return out;
}

TEST_F(ScreenMessages, ExpiryIsTheClockPlusTheLifeAndExpiredOnesLeaveTheOthersInOrder) {
  platform::hudMessage(100, 100, 1.0f, false, 10, "a%d", 1);
  platform::hudMessage(100, 200, 1.0f, false, 1000, "b");
  platform::hudMessage(100, 300, 1.0f, false, 20, "c");
  platform::hudMessage(100, 400, 1.0f, false, 1000, "d");
  platform::QueuedMessage m;
  ASSERT_TRUE(platform::queuedMessage(0, m));
  EXPECT_EQ(m.expiry, gNow + 10);
  EXPECT_FALSE(platform::queuedMessage(4, m));
  platform::removeExpiredMessages(gNow + 20);  // "c" expires at exactly this time: gone too
  EXPECT_EQ(texts(), "b d ");
}

TEST_F(ScreenMessages, DebugLogKeepsItsLastThirtyLines) {
  for (int i = 1; i <= 40; ++i) platform::hudLogAppend("line %d\n", i);
  const std::string log = platform::debugLogText();
  EXPECT_EQ(log.rfind("line 11\n", 0), 0u) << log;  // lines 1-10 are gone
  EXPECT_EQ(log.find("line 10\n"), std::string::npos);
  EXPECT_NE(log.find("line 40\n"), std::string::npos);
  int lines = 0;
  for (char c : log) lines += c == '\n';
  EXPECT_EQ(lines, 30);
}

TEST_F(ScreenMessages, DebugTextsAreCutAt8191Characters) {
  std::string big(5000, 'b');  // longer than one formatted append to either text
  platform::hudDebugAppend("%s", big.c_str());
  EXPECT_EQ(std::strlen(platform::frameDebugText()), 1999u);
  for (int i = 0; i < 4; ++i) platform::hudDebugAppend("%s", big.c_str());
  EXPECT_EQ(std::strlen(platform::frameDebugText()), 8191u);
  platform::hudLogAppend("%s", big.c_str());
  EXPECT_EQ(std::strlen(platform::debugLogText()), 3999u);
  platform::hudLogAppendText(big.c_str());  // unformatted texts are appended whole
  EXPECT_EQ(std::strlen(platform::debugLogText()), 8191u);
}

}  // namespace
