// Per-frame cost of the New Renderer, side by side in one run: the stand-in simulator draws 2,000
// lit objects per frame (--scene lit-draws) alone, with the module and its renderer off ("Light
// System" 2) and with the renderer on ("Light System" 3). Rounds alternate the three; the median
// of each is reported: wall time per frame, the host thread's CPU time per frame (the module's
// hooks run on that thread), the GL calls the host made per frame, and the ratios.
//
//   bench_renderer_frame.exe [FRAMES] [ROUNDS] [DRAWS]     defaults: 200 3 2000
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "standin_trace.h"
#include "support/child_process_win32.h"

namespace {

using wintest::quote;
using wintest::winPath;

struct Figures {
  double meanMs = 0, cpuMs = 0, glCalls = 0;
};

// Per-run figures parsed from the trace: mean wall milliseconds per frame, host thread CPU
// milliseconds per frame and host GL calls per frame.
bool writeSettings(const std::string& dir, int lightSystem) {
  // The module folder and table name are set before anything is written, and the settings block is
  // saved last.
  settings::setModuleFolder(dir.c_str());
  settings::setTableName("");
  settings::GlobalBlock g = settings::defaultGlobalBlock();
  // The global block, with newRendererState and fileRead set to 1, is written raw as Reality.dat
  // in `dir`; the function returns false if that file cannot be opened, if the write is short, or
  // if the settings block cannot be saved.
  g.newRendererState = 1;
  g.fileRead = 1;
  FILE* f = std::fopen((dir + "\\Reality.dat").c_str(), "wb");
  if (!f) return false;
  const bool wrote = std::fwrite(&g, sizeof g, 1, f) == 1;
  // The file is closed even after a short write; the write's result is kept and returned at the
  // end.
  std::fclose(f);
  const double arcadeCamera[3] = {0, 500, 650};
  settings::SettingsBlock block;
  block.clear();
  // All three profiles get the same default arcade camera and the light system under test.
  for (int i = 0; i < 3; ++i) {
    block.profile(i) = settings::newDefaultProfile(arcadeCamera, false);
    block.profile(i).lightSystem = lightSystem;
  }
  return wrote && settings::saveSettingsBlock(block, "default");
}

bool run(const std::string& command, const std::string& trace, Figures* out) {
  // Deleting the trace first keeps a file left over from an earlier run from being read as this
  // run's result.
  DeleteFileA(trace.c_str());
  // Waits at most 600000 ms, that is ten minutes, for the child.
  const int rc = wintest::runWait(command, 600000);
  standin::Trace t;
  std::string error;
  if (rc != 0 || !standin::readTrace(trace, &t, &error)) {
    std::fprintf(stderr, "bench: run failed (exit %d) %s: %s\n", rc, error.c_str(), command.c_str());
    return false;
  }
  std::istringstream s(t.first("bench"));
  std::string k;
  int frames = 0, timed = 0;
  // The first "bench" line is read as five label/value pairs with the labels thrown away; the
  // third, fourth and fifth values fill `out`, and any failed extraction makes the function return
  // false.
  s >> k >> frames >> k >> timed >> k >> out->meanMs >> k >> out->cpuMs >> k >> out->glCalls;
  return bool(s);
}

// Takes its vector by value, so sorting does not reorder the caller's data. With an even count it
// returns the upper middle value: with four values it returns index 2. An empty vector gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument makes atoi return 0.
  const int frames = argc > 1 ? std::atoi(argv[1]) : 200;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const int draws = argc > 3 ? std::atoi(argv[3]) : 2000;
  const std::string host = winPath(STANDIN_HOST_EXE), launcher = winPath(LAUNCHER_EXE);
  const std::string out = winPath(BENCH_OUT_DIR);
  CreateDirectoryA(out.c_str(), nullptr);

  struct Config {
    const char* name;
    int lightSystem;  // -1: no module
    std::vector<Figures> runs;
  } configs[] = {{"no module", -1, {}}, {"renderer off", 2, {}}, {"renderer on", 3, {}}};
  for (Config& c : configs) {
    if (c.lightSystem < 0) continue;
    const std::string dir = out + "\\light-system-" + std::to_string(c.lightSystem);
    CreateDirectoryA(dir.c_str(), nullptr);
    // Each light-system folder gets its own copy of ZAX.dll next to its settings. The FALSE
    // argument lets CopyFileA overwrite a copy left by an earlier run.
    if (!CopyFileA((winPath(MODULE_DIR) + "\\ZAX.dll").c_str(), (dir + "\\ZAX.dll").c_str(), FALSE) ||
        !writeSettings(dir, c.lightSystem)) {
      std::fprintf(stderr, "bench: cannot prepare %s\n", dir.c_str());
      return 1;
    }
  }
  for (int r = 0; r < rounds; ++r)
    for (Config& c : configs) {
      // Every run shares one trace path; run deletes that file before each launch.
      const std::string trace = out + "\\trace.txt";
      std::string cmd = quote(host) + " --registry-scope bench-renderer --reg-reset --no-backbox --scene lit-draws" +
                        " --draws " + std::to_string(draws) + " --bench " + std::to_string(frames) + " --trace " +
                        quote(trace);
      if (c.lightSystem >= 0) {
        const std::string dll = out + "\\light-system-" + std::to_string(c.lightSystem) + "\\ZAX.dll";
        // Only the configurations with a module go through the launcher, which is given the copied
        // DLL, the whole host command and --expect-module.
        cmd = quote(launcher) + " --dll " + quote(dll) + " " + cmd + " --expect-module ZAX.dll";
      }
      Figures f;
      if (!run(cmd, trace, &f)) return 1;
      c.runs.push_back(f);
      std::fprintf(stderr, "round %d %-13s %.3f ms/frame, host thread CPU %.3f ms/frame\n", r + 1, c.name, f.meanMs,
                   f.cpuMs);
    }
  std::printf("%d lit draws per frame, %d frames, median of %d rounds\n", draws, frames, rounds);
  std::printf("%-13s %12s %16s %16s\n", "", "ms/frame", "CPU ms/frame", "host GL calls");
  double cpu[3] = {}, wall[3] = {};
  for (int i = 0; i < 3; ++i) {
    std::vector<double> m, c, g;
    for (const Figures& f : configs[i].runs) m.push_back(f.meanMs), c.push_back(f.cpuMs), g.push_back(f.glCalls);
    wall[i] = median(m);
    cpu[i] = median(c);
    std::printf("%-13s %12.3f %16.3f %16.0f\n", configs[i].name, wall[i], cpu[i], median(g));
  }
  // A ratio prints as 0 when its divisor is 0, which happens when there were no rounds, since
  // median then returns 0.
  std::printf("host-thread CPU: renderer on / renderer off %.3f, renderer off / no module %.3f\n",
              cpu[1] > 0 ? cpu[2] / cpu[1] : 0.0, cpu[0] > 0 ? cpu[1] / cpu[0] : 0.0);
  std::printf("frame time:      renderer on / renderer off %.3f, renderer off / no module %.3f\n",
              wall[1] > 0 ? wall[2] / wall[1] : 0.0, wall[0] > 0 ? wall[1] / wall[0] : 0.0);
  return 0;
}
