#pragma once
// For the tests that run the stand-in host with the module through the launcher (declared with
// zax_add_test ... STANDIN): where the programs are, their screenshots, and pixel comparisons.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/png_read.h"
#include "support/child_process_win32.h"
#include "support/module_files_win32.h"

namespace hostrun {

inline const std::string kHost = wintest::winPath(STANDIN_HOST_EXE);
inline const std::string kLauncher = wintest::winPath(LAUNCHER_EXE);
inline const std::string kModuleDir = wintest::winPath(MODULE_DIR);  // ZAX.dll, beside the host
inline const std::string kOut = wintest::winPath(TEST_OUT_DIR);

// Puts what a player installs beside the host into a test's own folder: the module at dll (a path
// ending in "\\ZAX.dll") and the rendering engine library beside it, as links to the build's files.
// False when one could not be placed.
inline bool installModule(const std::string& dll) {
  const std::string dir = dll.substr(0, dll.find_last_of('\\'));
  return wintest::installFile(kModuleDir + "\\ZAX.dll", dll) &&
         wintest::installFile(kModuleDir + "\\renderingengine.dll", dir + "\\renderingengine.dll");
}

// Takes the module and the rendering engine library out of a test's folder again (over 100 MB a
// folder with their debug information), keeping what the run wrote.
inline void removeModule(const std::string& dir) {
  DeleteFileA((dir + "\\ZAX.dll").c_str());
  DeleteFileA((dir + "\\renderingengine.dll").c_str());
}

// A file's whole text (the module's debug log, say); empty when it cannot be read.
inline std::string readTextFile(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

// A screenshot the host wrote; a missing or broken file fails the test and gives an empty image.
inline pngtest::Image loadShot(const std::string& path) {
  pngtest::Image img;
  std::string error;
  EXPECT_TRUE(pngtest::readPng(path, &img, &error)) << error;
  return img;
}

// Pixels of the window rectangle [x0, x1) x [y0, y1) whose colours in the two pictures differ by
// more than threshold (the sum of the three channel differences).
inline int differingPixels(const pngtest::Image& a, const pngtest::Image& b, int x0, int y0, int x1, int y1,
                           int threshold) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::uint8_t* p = a.atWindow(x, y);
      const std::uint8_t* r = b.atWindow(x, y);
      n += std::abs(p[0] - r[0]) + std::abs(p[1] - r[1]) + std::abs(p[2] - r[2]) > threshold;
    }
  return n;
}

}  // namespace hostrun
