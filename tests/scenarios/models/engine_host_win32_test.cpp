// The stand-in simulator with the module, once from a folder without renderingengine.dll and once
// from the build's folder, where the library is: without it the player sees the one red message
// and the game plays on to its last frame; with it the library starts quietly in the host's
// context.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/png_read.h"
#include "support/host_run_win32.h"

namespace {

using hostrun::kHost;
using hostrun::kLauncher;
using hostrun::kModuleDir;
using hostrun::kOut;
using wintest::quote;
using wintest::runWait;

constexpr int kFrames = 40;

// Runs the host with the module at dll; the screenshot of frame 30 and the exit code.
int play(const std::string& dll, const std::string& tag, pngtest::Image* shot) {
  const std::string png = kOut + "\\engine-" + tag + ".png";
  DeleteFileA(png.c_str());
  const std::string cmd = quote(kLauncher) + " --dll " + quote(dll) + " " + quote(kHost) +
                          " --registry-scope engine-" + tag + " --reg-reset --reg Width=1024 --reg Height=768" +
                          " --no-backbox --frames " + std::to_string(kFrames) + " --shot-after-swap --shot 30:" +
                          quote(png);
  const int rc = runWait(cmd);
  if (rc == 0) *shot = hostrun::loadShot(png);
  return rc;
}

int redPixels(const pngtest::Image& img) {
  int n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.atWindow(x, y);
      n += p[0] > 200 && p[1] < 80 && p[2] < 80;
    }
  return n;
}

TEST(EngineInHost, WithoutTheLibraryOneMessageAndTheHostPlaysOn) {
  CreateDirectoryA(kOut.c_str(), nullptr);
  const std::string dir = kOut + "\\no-engine";
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string dll = dir + "\\ZAX.dll";
  ASSERT_TRUE(wintest::installFile(kModuleDir + "\\ZAX.dll", dll));
  DeleteFileA((dir + "\\renderingengine.dll").c_str());
  ASSERT_EQ(GetFileAttributesA((kModuleDir + "\\renderingengine.dll").c_str()) == INVALID_FILE_ATTRIBUTES, false);

  pngtest::Image without, with;
  ASSERT_EQ(play(dll, "missing", &without), 0);
  ASSERT_EQ(play(kModuleDir + "\\ZAX.dll", "present", &with), 0);
  // The message is red text over the picture; the run with the library has no such text.
  EXPECT_GT(redPixels(without), redPixels(with) + 200);
}

}  // namespace
