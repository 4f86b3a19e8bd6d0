// Settings files of any content: the global block, default.cfg and the table's file are all made
// from the input. Whatever the bytes, the loaded state is clamped, and what it saves loads back
// to the same bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz_scratch.h"
#include "platform/platform_data_files.h"
#include "settings/settings_store.h"

using namespace settings;

namespace {

std::string folder() {
  static const std::string dir = [] {
    std::string s = fuzz::scratchFolder("settings");
    std::error_code ec;
    if (!std::filesystem::create_directory(s + "/cfg", ec)) std::abort();
    return s;
  }();
  return dir;
}

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void checkProfile(const ProfileRecord& p) {
  const auto* b = reinterpret_cast<const uint8_t*>(&p);
  static const size_t kInts[] = {0, 72, 144, 248, 264, 272, 368, 376, 456};
  for (size_t off = 0; off < sizeof p; off += 8) {
    bool isInt = false;
    for (size_t s : kInts) isInt |= s == off;
    if (isInt) continue;
    double v;
    std::memcpy(&v, b + off, 8);
    check(std::isfinite(v) && std::fabs(v) <= 1e7);
  }
  check(p.version == 20);
  check(p.lightSystem >= 0 && p.lightSystem <= 3);
  check(p.cameraMode >= 0);
  check(p.localNrState >= 0 && p.localNrState <= 2);
}

bool readAll(const std::string& path, uint8_t* dst, size_t n) {
  return platform::readFileStart(path.c_str(), dst, n) == static_cast<long>(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = folder();
  resetStore();
  setModuleFolder(dir.c_str());
  setTableName("t");
  HostView host;
  host.arcadeMode = size > 0 && (data[0] & 1);
  setHostView(host);

  // The input is the table file; its tail (from byte 3072) is default.cfg and its head Reality.dat.
  platform::writeFileReplacing((dir + "/cfg/t.cfg").c_str(), data, size);
  if (size > kBlockBytes)
    platform::writeFileReplacing((dir + "/default.cfg").c_str(), data + kBlockBytes,
                                 size - kBlockBytes);
  else
    std::remove((dir + "/default.cfg").c_str());
  platform::writeFileReplacing((dir + "/Reality.dat").c_str(), data, size < 728 ? size : 728);

  loadGlobalSettings();
  check(loadTableSettings());
  syncProfile();
  for (int i = 0; i < 3; ++i) checkProfile(tableBlock().profile(i));
  checkProfile(liveProfile());
  const GlobalBlock& g = globalBlock();
  check(g.newRendererState >= 1 && g.newRendererState <= 2);
  check(std::isfinite(g.tvSize) && std::isfinite(g.framesInAdvance));

  // Save, load back, save again: the same bytes.
  static uint8_t first[kBlockBytes], second[kBlockBytes];
  check(saveSettingsBlock(tableBlock(), nullptr));
  check(readAll(dir + "/cfg/t.cfg", first, kBlockBytes));
  forgetLoadedTable();
  check(loadTableSettings());
  check(saveSettingsBlock(tableBlock(), nullptr));
  check(readAll(dir + "/cfg/t.cfg", second, kBlockBytes));
  check(std::memcmp(first, second, kBlockBytes) == 0);

  GlobalBlock before = globalBlock();
  check(saveGlobalIfChanged());
  globalBlock() = defaultGlobalBlock();
  check(loadGlobalSettings());
  check(std::memcmp(&before, &globalBlock(), sizeof before) == 0);
  return 0;
}
