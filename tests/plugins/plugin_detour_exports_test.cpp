// ZAX_AttachDetour and ZAX_DetachDetour called by a plug-in.
#include <gtest/gtest.h>

#include "plugins/plugin_loader_detours.h"
#include "plugin_loader_fixture.h"

namespace {

using namespace loadertest;
using PluginDetourExports = loadertest::PluginLoader;

TEST_F(PluginDetourExports, DetourExportsOutsideATransactionFailWithoutPatching) {
  // With no interception library entries installed, both exports run outside any transaction and
  // must return a nonzero code.
  plugins::detourEntries() = {};
  void* real = reinterpret_cast<void*>(&hookFn);
  EXPECT_NE(ZAX_AttachDetour(&real, reinterpret_cast<void*>(&hookFn)), 0);
  EXPECT_NE(ZAX_DetachDetour(&real, reinterpret_cast<void*>(&hookFn)), 0);
  // Together the two failures leave exactly one message box.
  EXPECT_EQ(g_boxes.size(), 1u);
}

}  // namespace
