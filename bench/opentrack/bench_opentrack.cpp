// The OpenTrack UDP plug-in's path, natively on loopback: a receiving thread like the plug-in's
// (a 20 ms select, a non-blocking drain, the plug-in's parsing, flood cap and mapping, then the
// module's real-position push into the sample history) and a sender pacing OpenTrack datagrams.
//  - BM_DatagramToHistory: from just before sendto to the sample's arrival time in the history
//    (the history clock), 1000 datagrams at 250 a second; counters median_us and p99_us.
//  - BM_FrameCost/<datagrams per second>: the frame thread's ComputeHeadPosition (the filters as
//    a new player has them) once per 60 Hz frame while the plug-in receives at that rate; the
//    time is the call's alone. 0 is the baseline; 20000 is a flood.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "camera/camera_geometry.h"
#include "opentrack_mapping.h"
#include "opentrack_receiver.h"
#include "plugins/plugin_registry.h"
#include "settings/settings_records.h"
#include "tracking/tracking_clock.h"
#include "tracking/tracking_head.h"
#include "tracking/tracking_manager.h"
#include "tracking/tracking_sample_history.h"
#include "host/host_assembly.h"

namespace {

// The plug-in identifier registered in resetModule and used for every sample pushed.
constexpr int kId = 0x100;
using Clock = std::chrono::steady_clock;

// The order matters: clocks, settings and profile are reset first, the registry is cleared and
// holds only the OpenTrack record, and camera mode 5 is set before the tracker manager is reset
// and the plug-ins are assembled. The real-to-world mapping is then hooked up and published once.
void resetModule() {
  tracking::setClocks(nullptr);
  const double hostCam[3] = {0, 500, 650};
  settings::globalBlock() = settings::defaultGlobalBlock();
  settings::liveProfile() = settings::newDefaultProfile(hostCam, true);
  plugins::pluginRegistry().clear();
  plugins::PluginRecord r;
  r.identifier = kId;
  r.title = "OpenTrack UDP";
  plugins::pluginRegistry().add(r);
  settings::liveProfile().cameraMode = 5;
  tracking::resetTrackerManager();
  host::AssembleTrackerPlugins();
  tracking::trackingSystemEntries().publishRealToWorld = camera::publishRealToWorld;
  tracking::publishRealToWorld();
}

// The plug-in's receiving thread, on a POSIX socket.
class Receiving {
 public:
  // The address is zeroed, so the socket binds to port 0 on loopback; the system picks the port,
  // which getsockname reads back. The thread starts last, once every member is set.
  Receiving() {
    sock_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(sock_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    settings_.centre[1] = 20;
    settings_.centre[2] = 10;
    thread_ = std::thread([this] { loop(); });
  }
  // The loop sees stop_ within one select timeout or pause. The socket is closed only after the
  // thread has joined.
  ~Receiving() {
    stop_ = true;
    thread_.join();
    close(sock_);
  }
  int port() const { return port_; }

 private:
  void loop() {
    opentrack::Receiver rx;
    unsigned char buf[512];
    while (!stop_) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(sock_, &readable);
      // The receiver's wait in milliseconds becomes rounded microseconds: 20 ms gives 20000.
      const long waitUs = static_cast<long>(rx.waitMs(tracking::historyNowMs()) * 1000 + 0.5);
      timeval wait{0, waitUs};
      const int ready = select(sock_ + 1, &readable, nullptr, nullptr, &wait);
      uint64_t valid = 0;
      opentrack::Pose newest;
      double newestMs = 0;
      int reads = 0;
      // Drains at most kMaxReadsPerWake datagrams without blocking and stops at the first failed
      // recv, such as an empty queue. Datagrams the parser rejects still count as reads. Each
      // datagram is stamped on the history clock as it is read.
      for (; ready > 0 && reads < opentrack::kMaxReadsPerWake; ++reads) {
        const ssize_t got = recv(sock_, buf, sizeof buf, MSG_DONTWAIT);
        if (got < 0) break;
        const double arrival = tracking::historyNowMs();
        opentrack::Pose pose;
        if (!rx.take(buf, static_cast<size_t>(got), arrival, pose)) continue;
        ++valid;
        newest = pose;
        newestMs = arrival;
      }
      // Called after every wake, even when nothing valid arrived, with the count and the newest
      // pose.
      rx.offer(valid, newest, newestMs);
      opentrack::Pose due;
      double dueMs = 0;
      if (rx.due(tracking::historyNowMs(), due, dueMs)) {
        opentrack::Real left, right;
        // The due pose is mapped to two eyes with a separation of 6.5 and pushed under kId at the
        // pose's due time.
        opentrack::mapEyes(settings_, due, 6.5, left, right);
        tracking::pushRealXYZ2Eyes(kId, {left.x, left.y, left.z}, {right.x, right.y, right.z}, dueMs);
      }
      // The read count sets any pause before the next wait.
      if (const double pause = opentrack::Receiver::pauseAfter(reads); pause > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(pause * 1000)));
    }
  }
  int sock_ = -1;
  int port_ = 0;
  opentrack::Settings settings_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Each datagram is six doubles, 48 bytes: x = 10·sin(t/300), z = 5, and the rest zero.
class Sender {
 public:
  explicit Sender(int port) {
    sock_ = socket(AF_INET, SOCK_DGRAM, 0);
    to_.sin_family = AF_INET;
    to_.sin_port = htons(static_cast<uint16_t>(port));
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  ~Sender() { close(sock_); }
  void send(double t) {
    const double v[6] = {std::sin(t / 300) * 10, 0, 5, 0, 0, 0};
    sendto(sock_, v, sizeof v, 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
  }

 private:
  int sock_ = -1;
  sockaddr_in to_{};
};

// Returns the arrival time of ring entry 0, or -1 while the history is empty.
double newestArrival() {
  return tracking::sampleHistory().withLock(
      [](const tracking::SampleRing& r, auto&) { return r.count > 0 ? r.at(0).arrivalMs : -1.0; });
}

// For each datagram, the test notes the last arrival, sends, then polls every 20 µs, up to 20000
// times, until the arrival changes. A datagram that never shows up is left out of the samples.
// Latency in µs is (arrived − sent)·1000, and the 4 ms gap sets the pace at about 250 a second.
void BM_DatagramToHistory(benchmark::State& state) {
  resetModule();
  Receiving rx;
  Sender tx(rx.port());
  std::vector<double> us;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const double before = newestArrival();
      const double sent = tracking::historyNowMs();
      tx.send(sent);
      double arrived = before;
      for (int spin = 0; spin < 20000 && arrived == before; ++spin) {
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        arrived = newestArrival();
      }
      if (arrived != before) us.push_back((arrived - sent) * 1000);
      std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
  }
  std::sort(us.begin(), us.end());
  if (!us.empty()) {
    state.counters["median_us"] = us[us.size() / 2];
    // With 1000 samples the median is at index 500 and p99 at index 990.
    state.counters["p99_us"] = us[us.size() * 99 / 100];
    state.counters["samples"] = static_cast<double>(us.size());
  }
}
BENCHMARK(BM_DatagramToHistory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FrameCost(benchmark::State& state) {
  resetModule();
  Receiving rx;
  const int rate = static_cast<int>(state.range(0));
  std::atomic<bool> sending{true};
  std::thread sender([&] {
    if (rate == 0) return;
    Sender tx(rx.port());
    // Bursts every millisecond above 1000 a second, one datagram per period below.
    const int perTick = rate > 1000 ? rate / 1000 : 1;
    const auto period = std::chrono::microseconds(rate > 1000 ? 1000 : 1000000 / rate);
    auto next = Clock::now();
    while (sending) {
      for (int i = 0; i < perTick; ++i) tx.send(tracking::historyNowMs());
      next += period;
      std::this_thread::sleep_until(next);
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the predictor finds the rate
  int frame = 0;
  auto nextFrame = Clock::now();
  for (auto _ : state) {
    // Frames follow an absolute schedule, so oversleeping does not build up; only the time from t0
    // to the end of the call is reported, through SetIterationTime.
    nextFrame += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(nextFrame);
    const auto t0 = Clock::now();
    tracking::setFrameNumber(frame++);
    double x, y, z;
    tracking::ComputeHeadPosition(x, y, z);
    benchmark::DoNotOptimize(x + y + z);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  // The sender is stopped and joined before rx is destroyed, because it still sends to rx's port.
  sending = false;
  sender.join();
}
// Manual time reports only the call's own duration; 300 iterations at 60 Hz is about 5 s of frames
// per rate.
BENCHMARK(BM_FrameCost)->Arg(0)->Arg(60)->Arg(250)->Arg(1000)->Arg(20000)->ArgName("datagrams_per_s")
    ->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
