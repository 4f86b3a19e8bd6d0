// Message boxes: a handler takes the box's place; a null text shows nothing.
#include "platform/platform_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::string, std::string>> g_boxes;

class PlatformDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    g_boxes.clear();
    platform::setMessageBoxHandler([](const char* title, const char* text) { g_boxes.emplace_back(title, text); });
  }
  void TearDown() override { platform::setMessageBoxHandler(nullptr); }
};

TEST_F(PlatformDialog, TheHandlerGetsEachBoxWithATitleAndNoBoxWithoutText) {
  platform::showMessageBox("dbg::MessageBox", "detour err: 8");
  platform::showMessageBox(nullptr, "no title");
  platform::showMessageBox("title", nullptr);
  platform::showMessageBox("title", "");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"dbg::MessageBox", "detour err: 8"}, {"", "no title"}, {"title", ""}};
  EXPECT_EQ(g_boxes, expected);
}

#ifndef _WIN32
// Natively, without a handler, the text goes to standard error (the Windows build shows the box).
TEST_F(PlatformDialog, WithoutAHandlerTheNativeBuildWritesToStandardError) {
  platform::setMessageBoxHandler(nullptr);
  testing::internal::CaptureStderr();
  platform::showMessageBox("ZAX", "settings file damaged");
  platform::showMessageBox("ZAX", nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[ZAX] settings file damaged\n");
  EXPECT_TRUE(g_boxes.empty());
}
#endif

}  // namespace
