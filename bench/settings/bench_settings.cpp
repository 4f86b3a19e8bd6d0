// syncProfile once per frame: the usual frame compares 464 bytes; a frame with a menu edit writes
// the table's settings file (temporary file, flush, rename).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "settings/settings_store.h"

namespace {

struct Store {
  std::string dir;
  Store() {
    std::random_device rd;
    dir = (std::filesystem::temp_directory_path() / ("zax-bench-settings-" + std::to_string(rd())))
              .string();
    std::filesystem::create_directories(dir + "/cfg");
    settings::resetStore();
    settings::setModuleFolder(dir.c_str());
    settings::setTableName("bench");
    settings::globalBlock().basicMenu = 0;
    settings::loadTableSettings();
    settings::syncProfile();
  }
  ~Store() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void BM_SyncProfileUnchanged(benchmark::State& state) {
  Store store;
  for (auto _ : state) settings::syncProfile();
}
BENCHMARK(BM_SyncProfileUnchanged)->Unit(benchmark::kMicrosecond);

void BM_SyncProfileChangedSaves(benchmark::State& state) {
  Store store;
  double x = 0;
  for (auto _ : state) {
    settings::liveProfile().camPos[0] = ++x;  // one menu step per frame
    settings::syncProfile();
  }
}
BENCHMARK(BM_SyncProfileChangedSaves)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
