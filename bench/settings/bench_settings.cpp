// The drawing thread's cost of the settings saves. syncProfile runs every frame: the usual frame
// compares 464 bytes. A frame with a menu edit saves the table's file, and a key while the menu is
// hidden runs the global save check. Each save is measured written on the calling thread
// (temporary file, flush, rename: how every save ran before) beside handed to the writer thread,
// in one run, so the ratio between the two rows is the gain.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/platform_data_files.h"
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
    settings::saveChangedFiles();
    settings::flushPendingSaves();
  }
  ~Store() {
    settings::flushPendingSaves();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string global() const { return dir + platform::kPathSeparator + "Reality.dat"; }
};

void BM_SyncProfileUnchanged(benchmark::State& state) {
  Store store;
  for (auto _ : state) settings::syncProfile();
}
BENCHMARK(BM_SyncProfileUnchanged)->Unit(benchmark::kMicrosecond);

// A frame with a menu edit: the changed profile goes into the table's block and the file.
void BM_EditFrameSave_Synchronous(benchmark::State& state) {
  Store store;
  double x = 0;
  for (auto _ : state) {
    settings::liveProfile().camPos[0] = ++x;
    settings::tableBlock().profile(settings::currentSlot(settings::tableBlock())) =
        settings::liveProfile();
    settings::saveSettingsBlock(settings::tableBlock(), nullptr);
  }
}
BENCHMARK(BM_EditFrameSave_Synchronous)->Unit(benchmark::kMicrosecond);

void BM_EditFrameSave_Writer(benchmark::State& state) {
  Store store;
  double x = 0;
  for (auto _ : state) {
    settings::liveProfile().camPos[0] = ++x;
    settings::syncProfile();
  }
}
BENCHMARK(BM_EditFrameSave_Writer)->Unit(benchmark::kMicrosecond);

// A key while the menu is hidden after a change of the global block.
void BM_GlobalSave_Synchronous(benchmark::State& state) {
  Store store;
  const std::string path = store.global();
  for (auto _ : state) {
    settings::globalBlock().tvSize += 1;
    settings::saveFileNow(path.c_str(), nullptr, &settings::globalBlock(),
                          sizeof(settings::GlobalBlock));
  }
}
BENCHMARK(BM_GlobalSave_Synchronous)->Unit(benchmark::kMicrosecond);

void BM_GlobalSave_Writer(benchmark::State& state) {
  Store store;
  for (auto _ : state) {
    settings::globalBlock().tvSize += 1;
    settings::saveChangedFiles();
  }
}
BENCHMARK(BM_GlobalSave_Writer)->Unit(benchmark::kMicrosecond);

// A key during head-tracked play: only the predictor's frame-rate figure changed since the last
// save, so nothing is written.
void BM_KeyDuringPlay(benchmark::State& state) {
  Store store;
  double fps = 60;
  for (auto _ : state) {
    settings::globalBlock().predict3CurrentFrameRate = (fps += 0.01);
    settings::saveChangedFiles();
  }
}
BENCHMARK(BM_KeyDuringPlay)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
