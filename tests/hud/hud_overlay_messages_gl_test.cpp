// The on-screen messages drawn each frame: their expiry, the queue's size, the order of those left
// and the stacking of messages queued at one place.
#include <gtest/gtest.h>

#include "overlay_fixture.h"
#include "platform/platform_screen_messages.h"

namespace {

using namespace overlay_test;

TEST_F(Overlay, MessageWithDurationZeroIsNeverDrawn) {
  platform::hudMessage(540, 300, 3.0f, true, 0, "#cfff#gone#m0#");
  platform::hudMessage(540, 200, 3.0f, true, 500, "#cfff#%s#m0#", "stays");
  frame();
  EXPECT_EQ(platform::messageCount(), 1);
  EXPECT_EQ(gCallLists, 3);  // the live message only: measured for "#m0#", shadow, text
  gNow += 500;               // expiry is not later than now: removed, not drawn
  gCallLists = 0;
  frame();
  EXPECT_EQ(platform::messageCount(), 0);
  EXPECT_EQ(gCallLists, 0);
}

TEST_F(Overlay, MessageQueueHoldsAHundred) {
  for (int i = 0; i < 101; ++i) platform::hudMessage(540, 300, 1.0f, false, 1000, "m%d", i);
  EXPECT_EQ(platform::messageCount(), 100);
  platform::hudMessage(540, 300, 1.0f, false, 1000, nullptr);
  EXPECT_EQ(platform::messageCount(), 100);
  frame();
  EXPECT_EQ(gCallLists, 100);
  platform::clearMessages();
  EXPECT_EQ(platform::messageCount(), 0);
}

TEST_F(Overlay, ExpiredMessagesLeaveTheOthersInOrder) {
  platform::hudMessage(100, 100, 1.0f, false, 10, "#c0f0#a");
  platform::hudMessage(100, 200, 1.0f, false, 1000, "#cf00#b");
  platform::hudMessage(100, 300, 1.0f, false, 10, "#c00f#c");
  platform::hudMessage(100, 400, 1.0f, false, 1000, "#cfff#d");
  gNow += 20;
  frame();
  EXPECT_EQ(platform::messageCount(), 2);
  EXPECT_EQ(find(0, 255, 0).count, 0);
  EXPECT_EQ(find(0, 0, 255).count, 0);
  EXPECT_NEAR(find(255, 0, 0).minY, 200, 1);
  EXPECT_NEAR(find(255, 255, 255).minY, 400, 1);
}

// Two messages queued at one place in one frame (an error and the message of the missing engine,
// say) are both readable: the second is drawn below the first, whose place stays; a message
// elsewhere keeps its own.
TEST_F(Overlay, MessagesAtOnePlaceAreStackedNotDrawnOverEachOther) {
  platform::hudMessage(540, 300, 3.0f, true, 1000, "#cf00#Sequence error in line 2#m0#");
  platform::hudMessage(540, 300, 3.0f, true, 1000, "#c0f0#Rendering engine missing#m0#");
  platform::hudMessage(540, 600, 3.0f, true, 1000, "#c00f#Elsewhere#m0#");
  frame();
  const PixelBox first = find(255, 0, 0), second = find(0, 255, 0), third = find(0, 0, 255);
  ASSERT_GT(first.count, 0);
  ASSERT_GT(second.count, 0);
  EXPECT_NEAR(first.minY, 300, 1) << "the first message keeps its place";
  EXPECT_LT(second.maxY, first.minY) << "the second is below the first, apart from it";
  EXPECT_GT(second.maxY, first.minY - 60) << "and just below it";
  EXPECT_NEAR(third.minY, 600, 1);
}

}  // namespace
