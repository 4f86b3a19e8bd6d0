// The plug-in SDK as an author uses it: a tracker plug-in written from sdk/ and docs/plugins.md
// alone, built with __stdcall as the compiler's default and linked with the SDK's import library,
// loaded by the built module from its "plugins" folder. Beside it, a plug-in built the same way
// without the entry-point header, which the module skips with a line in ZAX_debug.log.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "support/module_files_win32.h"
#include "support/temp_folder.h"
#include "zax_tracker.h"

namespace {

using wintest::windowsPath;

template <typename F>
F exported(HMODULE m, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

TEST(PluginSdk, APluginBuiltFromTheSdkAloneLoadsRegistersAndPushes) {
  const std::string dir = testsupport::makeTempDir("zax-sdk-");
  ASSERT_FALSE(dir.empty());
  CreateDirectoryA((dir + "\\plugins").c_str(), nullptr);
  ASSERT_TRUE(wintest::installFile(windowsPath(ZAX_MODULE_DLL), dir + "\\ZAX.dll"));
  for (const char* name : {"sdk_plugin.dll", "sdk_stdcall_plugin.dll"})
    ASSERT_TRUE(CopyFileA(windowsPath(std::string(ZAX_FIXTURE_DIR) + "/" + name).c_str(),
                          (dir + "\\plugins\\" + name).c_str(), FALSE))
        << name;

  HMODULE zax = LoadLibraryA((dir + "\\ZAX.dll").c_str());
  ASSERT_NE(zax, nullptr);
  EXPECT_NE(GetModuleHandleA("sdk_plugin.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleA("sdk_stdcall_plugin.dll"), nullptr) << "skipped and released";

  const auto list = exported<const char* (*)()>(zax, "?GetTrackersList@BT@@SAPBDXZ");
  const auto set = exported<bool (*)(int)>(zax, "?SetTracker@BT@@SA_NH@Z");
  const auto data = exported<ZAX_Info* (*)()>(zax, "?GetData@BT@@SAPAUZAX_Info@@XZ");
  const auto kill = exported<void (*)()>(zax, "?Kill@BT@@SAXXZ");
  const auto staticCam = exported<double* (*)(double*)>(zax, "ZAX_GetStaticCam");
  ASSERT_TRUE(list && set && data && kill && staticCam);

  // Registered as a tracker: its ZAX_load ran, checked the interface version and made its menu.
  const char entry[] = "SDK Cam\0\x23\x01\0\0";
  EXPECT_EQ(std::memcmp(list(), entry, sizeof entry - 1), 0);

  // Selecting it starts it; its push (two eyes, through the import library) moves the head.
  ASSERT_TRUE(set(0x0123));
  const ZAX_Info info = *data();
  double cam[3];
  staticCam(cam);
  const double k = info.screenHeightMm / 1000;
  EXPECT_GT(info.headX - cam[0] * k, 10) << "4 inches to the right";
  kill();
  FreeLibrary(zax);

  std::ifstream in(dir + "\\ZAX_debug.log");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("plugin sdk_stdcall_plugin.dll: exports _ZAX_load@4 (stdcall)"), std::string::npos)
      << text.str();
}

}  // namespace
