#pragma once
// What the receiving thread does with the datagrams it reads: parse and validate each, count what
// it drops, and push at most the newest valid pose of each drain of the socket, at most one per
// kMinPushIntervalMs, so that neither a flood nor a burst read late after a busy moment queues up
// anything (the rest are counted as skipped). It also keeps the figures of the status row.
// Single-threaded: the receiving thread owns it.
#include <cstddef>
#include <cstdint>

#include "opentrack_datagram.h"

namespace opentrack {

constexpr double kMinPushIntervalMs = 0.5;  // 2000 pushes a second at most
constexpr double kReceivingForMs = 1000;    // "receiving" while the last pose is this recent

struct Counters {
  uint64_t valid = 0;  // datagrams that passed the checks
  uint64_t pushed = 0;
  uint64_t wrongSize = 0, notFinite = 0, outOfRange = 0;
  uint64_t skipped = 0;  // valid, but not the newest of their drain, or too soon after the last push
  uint64_t bad() const { return wrongSize + notFinite + outOfRange; }
  uint64_t dropped() const { return bad() + skipped; }
};

class Receiver {
 public:
  // One datagram that arrived at `arrivalMs`: true when it is valid; `pose` then holds it.
  bool take(const void* data, std::size_t size, double arrivalMs, Pose& pose);
  // The end of a drain that read `valid` valid datagrams, the newest at `newestMs`: true when that
  // newest one is to be pushed.
  bool admit(uint64_t valid, double newestMs);
  const Counters& counters() const { return counters_; }
  // Valid datagrams per second over the last whole second before `nowMs`.
  double rate(double nowMs);
  bool receiving(double nowMs) const { return hasValid_ && nowMs - lastValidMs_ <= kReceivingForMs; }

 private:
  void roll(double nowMs);
  Counters counters_;
  bool hasValid_ = false, hasPushed_ = false;
  double lastValidMs_ = 0, lastPushMs_ = 0;
  double windowStartMs_ = 0;
  bool windowStarted_ = false;
  uint64_t windowCount_ = 0;
  double lastRate_ = 0;
};

enum class State { Stopped, Waiting, Receiving, PortInUse, SocketError };
// The status row's text (menu markup), cut to `size` bytes: bad datagrams, and valid ones skipped
// by the flood cap (a burst read at once after a busy moment is skipped the same way).
void statusText(char* out, std::size_t size, State state, int port, double rate, uint64_t bad, uint64_t skipped);

}  // namespace opentrack

namespace opentrack {

// What the plug-in exports as "OpenTrackUDP_GetStatus" for programs that watch it (tests, tools).
#pragma pack(push, 8)
struct StatusRecord {
  int32_t state;  // State
  int32_t port;
  double rate;    // accepted datagrams per second
  uint64_t accepted;  // valid datagrams
  uint64_t dropped;   // bad and skipped
  uint64_t bad;
};
#pragma pack(pop)
static_assert(sizeof(StatusRecord) == 40, "StatusRecord is 40 bytes");

}  // namespace opentrack
