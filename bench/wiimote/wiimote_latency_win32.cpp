// Latency of the Wiimote path: the simulator numbers its reports through the x of camera 0's dot
// and notes when it built each one; the tracker manager's capture step notes when the IR input
// that carries it was stored. Prints the distribution over the given number of reports (100 Hz).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/host_assembly.h"
#include "host/host_lifecycle.h"
#include "support/in_process_module.h"
#include "tracking/tracking_cam_figures.h"
#include "tracking/tracking_manager.h"
#include "tracking/tracking_wiimote_pair.h"
#include "wiisim_server_win32.h"

namespace {

constexpr int kSequence = 500;  // raw x 100 .. 599 numbers the reports
LARGE_INTEGER g_frequency;
std::atomic<int64_t> g_built[kSequence];
std::vector<double> g_latencyUs;
std::atomic<bool> g_measuring{false};

int64_t now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

class NumberedDots : public wiisim::DotSource {
 public:
  void dots(int camera, double, wiisim::Dot out[4]) override {
    out[0] = {true, camera == 0 ? 100 + next_ : 600, 300, 3};
    if (camera == 0) {
      g_built[next_] = now();
      next_ = (next_ + 1) % kSequence;
    }
  }

 private:
  int next_ = 0;
};

// Runs under the tracking-input lock, right after the input was stored.
void captureStep(const tracking::IrInput& ir, tracking::TrackingInput&, double) {
  const int64_t stored = now();
  if (!g_measuring || ir.count1 < 1) return;
  const int seq = static_cast<int>(1016 - ir.points1[0]) - 100;
  if (seq < 0 || seq >= kSequence) return;
  const int64_t built = g_built[seq].load();
  if (built == 0) return;
  g_latencyUs.push_back(1e6 * static_cast<double>(stored - built) / static_cast<double>(g_frequency.QuadPart));
}

}  // namespace

int main(int argc, char** argv) {
  const int reports = argc > 1 ? std::atoi(argv[1]) : 2000;
  QueryPerformanceFrequency(&g_frequency);
  host::AssembleModule();
  useFreshSettingsFolder("wiibench");
  NumberedDots dots;
  const wiisim::DeviceSpec specs[2] = {{{1, 2, 3, 0, 4, 5, 6, 0, 0, 0}, 200}, {{7, 8, 9, 0, 10, 11, 12, 0, 0, 0}, 150}};
  wiisim::Server server(&dots, specs, 2);
  if (!server.start()) return 1;
  wiisim::useServerForStandIns(&server);
  wiisim::redirectImports(GetModuleHandleA(nullptr));
  tracking::setIrCaptureStep(captureStep);
  host::LoadSettingsForPixelFormat();
  for (int i = 0; i < 1500; ++i) {
    const tracking::CamFigures f = tracking::camFigures();
    if (f.connected[0] && f.connected[1]) break;
    Sleep(10);
  }
  Sleep(500);
  g_latencyUs.reserve(static_cast<size_t>(reports) + 16);
  g_measuring = true;
  for (int i = 0; i < reports / 100 * 100 + 100 && g_latencyUs.size() < static_cast<size_t>(reports); ++i) Sleep(10);
  g_measuring = false;
  tracking::stopWiimotes();
  server.stop();
  std::vector<double> v = g_latencyUs;
  if (v.empty()) {
    std::printf("no reports measured\n");
    return 1;
  }
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))]; };
  std::printf("reports %zu: median %.0f us, p90 %.0f us, p99 %.0f us, max %.0f us\n", v.size(), at(0.5), at(0.9),
              at(0.99), v.back());
  return 0;
}
