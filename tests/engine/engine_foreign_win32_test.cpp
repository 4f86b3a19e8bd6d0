// The module's assembly in a Windows process where the renderingengine.dll beside it is not the
// engine this module was built with: it is refused before any call into it, the player is told
// once, and the module plays on.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/engine_link.h"
#include "host/host_assembly.h"
#include "host/host_lifecycle.h"
#include "hud/hud_overlay.h"
#include "platform/platform_screen_messages.h"
#include "settings/settings_store.h"
#include "support/child_process_win32.h"
#include "support/in_process_module.h"

namespace {

TEST(EngineForeign, ALibraryOfThatNameThatIsNotTheEngineIsRefused) {
  host::AssembleModule();
  platform::clearMessages();
  // Another program's library (none of the engine's exports: the first delay-loaded call would
  // raise), then an engine of another interface version.
  for (const char* kind : {"foreign_plain", "foreign_version0"}) {
    SCOPED_TRACE(kind);
    useFreshSettingsFolder(kind);
    const std::string from = wintest::winPath(std::string(FOREIGN_ENGINE_DIR) + "/" + kind + "/renderingengine.dll");
    const std::string to = std::string(settings::moduleFolder()) + "\\renderingengine.dll";
    ASSERT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE)) << from;
    for (int start = 0; start < 3; ++start) {
      host::StartRenderingEngine(GetModuleHandleA(nullptr));
      host::ReleaseEngineModels();
    }
    EXPECT_FALSE(engine::engineReady());
    EXPECT_EQ(GetModuleHandleA("renderingengine.dll"), nullptr);  // given back at once
  }
  ASSERT_EQ(platform::messageCount(), 1);
  platform::QueuedMessage m;
  ASSERT_TRUE(platform::queuedMessage(0, m));
  EXPECT_STREQ(m.text,
               "#cf00#renderingengine.dll is not the version this module needs: the table's 3D models are off#m0#");
}

}  // namespace
