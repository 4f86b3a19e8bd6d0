// The module's assembly in a Windows process with no renderingengine.dll beside it: the one-time
// initialisation says so once, and every later step of the module runs on.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "engine/engine_link.h"
#include "host/host_assembly.h"
#include "host/host_lifecycle.h"
#include "hud/hud_overlay.h"
#include "platform/platform_screen_messages.h"
#include "support/in_process_module.h"

namespace {

TEST(EngineMissing, OneMessageAndTheModulePlaysOn) {
  host::AssembleModule();
  useFreshSettingsFolder("engine-missing");  // an empty folder: no library in it
  platform::clearMessages();
  for (int start = 0; start < 3; ++start) {
    host::StartRenderingEngine(GetModuleHandleA(nullptr));
    host::ReleaseEngineModels();
  }
  EXPECT_FALSE(engine::engineReady());
  EXPECT_EQ(GetModuleHandleA("renderingengine.dll"), nullptr);
  ASSERT_EQ(platform::messageCount(), 1);
  platform::QueuedMessage m;
  ASSERT_TRUE(platform::queuedMessage(0, m));
  EXPECT_NE(std::strstr(m.text, "renderingengine.dll not found"), nullptr) << m.text;
}

}  // namespace
