// Helper for the interrupted-save test: saves the table's settings file over and over, each time
// with a new generation number in every number of every profile, until it is killed.
// Usage: settings_save_loop <folder>
#include <cstdio>
#include <cstring>

#include "settings/settings_store.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  settings::setModuleFolder(argv[1]);
  settings::setTableName("kill");
  settings::SettingsBlock& block = settings::tableBlock();
  block.clear();
  for (int gen = 1;; ++gen) {
    for (int s = 0; s < 3; ++s) {
      settings::ProfileRecord& p = block.profile(s);
      p.cameraMode = gen;
      for (double& v : p.camPos) v = gen;
      for (double& v : p.tableScale) v = gen;
      p.activeMarker = gen;
    }
    if (!settings::saveSettingsBlock(block, nullptr)) return 1;
    if (gen == 1) {
      std::printf("ready\n");
      std::fflush(stdout);
    }
  }
}
