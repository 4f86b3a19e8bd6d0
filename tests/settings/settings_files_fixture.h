#pragma once
// The settings files' tests: a fresh module folder for the settings store, and settings files
// written byte by byte at the documented offsets, so the record layout is checked independently
// of the structs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "support/temp_folder.h"

namespace settingstest {

using Bytes = std::vector<uint8_t>;

inline void putD(Bytes& b, size_t off, double v) { std::memcpy(&b[off], &v, 8); }
inline void putI(Bytes& b, size_t off, int32_t v) { std::memcpy(&b[off], &v, 4); }
inline double getD(const Bytes& b, size_t off) {
  double v;
  std::memcpy(&v, &b[off], 8);
  return v;
}
inline int32_t getI(const Bytes& b, size_t off) {
  int32_t v;
  std::memcpy(&v, &b[off], 4);
  return v;
}

// A current-version profile with the usual values, at slot s of a 3072-byte block.
inline void putProfile(Bytes& b, int s, double camX, int32_t marker) {
  size_t o = s * 1024;
  putI(b, o + 0, 1);
  putD(b, o + 8, camX);
  putD(b, o + 16, 500);
  putD(b, o + 24, 650);
  for (int i = 0; i < 3; ++i) putD(b, o + 88 + 8 * i, 1.0);
  putI(b, o + 144, 20);
  putD(b, o + 152, 1.0);
  putI(b, o + 264, 2);
  putI(b, o + 268, -1);
  putD(b, o + 384, 2.2);
  putD(b, o + 392, 1.0);
  putI(b, o + 456, marker);
}

// An empty 3072-byte block.
inline Bytes block() { return Bytes(settings::kBlockBytes, 0); }

class SettingsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::makeTempDir("zax-settings-");
    ASSERT_FALSE(dir_.empty());
    settings::resetStore();
    settings::setModuleFolder(dir_.c_str());
    settings::setTableName("Table");
    settings::globalBlock().basicMenu = 0;
  }
  void TearDown() override {
    settings::resetStore();  // writes what waits: nothing may write into the folder while it is removed
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string path(const std::string& rel) const { return dir_ + "/" + rel; }
  // A fixture file; saves that still wait are written first, so none lands on it afterwards.
  void write(const std::string& rel, const Bytes& b) {
    settings::flushPendingSaves();
    std::filesystem::create_directories(std::filesystem::path(path(rel)).parent_path());
    std::ofstream(path(rel), std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                     static_cast<std::streamsize>(b.size()));
  }
  // What is on disk once the saves handed to the writer are written.
  Bytes read(const std::string& rel) const {
    settings::flushPendingSaves();
    std::ifstream in(path(rel), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& rel) const {
    settings::flushPendingSaves();
    return std::filesystem::exists(path(rel));
  }

  std::string dir_;
};

}  // namespace settingstest
