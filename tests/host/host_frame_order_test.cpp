// The host's windows swapping in another order than the usual one (main window, then backbox):
// the one-time initialisation, whose textures and programs belong to the main window's context,
// runs in a swap of the main window with its context current.
#include <gtest/gtest.h>

#include <cstdint>

#include "assembled_lifecycle.h"

namespace {

using namespace host;

void* g_currentAtInit = nullptr;
int g_inits = 0;

void* dc(int i) { return reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000 * (i + 1))); }

TEST(FrameOrder, TheBackboxSwappingFirstLeavesTheInitialisationToTheMainWindow) {
  lifecycletest::AssembledLifecycle module;
  // The initialisation's first step notes the context current for it.
  lifecycleEntries().initExtensionLoader = [] {
    ++g_inits;
    void* rc = nullptr;
    platform::lastMadeCurrent(g_currentAtInit, rc);
    return false;
  };
  void* rcMain = OnCreateContext(dc(0));
  void* rcBox = OnCreateContext(dc(1));
  OnMultMatrixSeen();  // the host draws its 3D scene
  // Every frame: the backbox drawn and swapped first, then the main window.
  int frame = 0;
  for (; frame < 8 && g_inits == 0; ++frame) {
    OnMakeCurrent(dc(1), rcBox);
    OnSwapBuffers(dc(1));
    EXPECT_EQ(g_inits, 0) << "initialised in the backbox's swap of frame " << frame;
    OnMakeCurrent(dc(0), rcMain);
    OnSwapBuffers(dc(0));
  }
  EXPECT_EQ(g_inits, 1);
  EXPECT_EQ(g_currentAtInit, dc(0));
  EXPECT_LT(frame, 8);
}

}  // namespace
