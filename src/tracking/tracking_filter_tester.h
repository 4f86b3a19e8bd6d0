#pragma once
// Synthetic motion ("ZovevUvu" camera mode) and the filter tester: the sway of the Static Cam
// position, the imitation of a real camera (low unsteady frame rate, delay, jitter) and the queue
// of coloured dots that shows the filters' internal points on the menu overlay.
#include <cstdint>

#include "tracking/tracking_types.h"

namespace tracking {

// Per-axis sway: range (world units), period (s), phase delay (s).
struct SwayAxis {
  double range = 0, interval = 2, delay = 0;
};

// The sway offset at time t (ms) for the three axes; axes with a period of 0 or less add nothing.
Vec3 SwayOffset(const SwayAxis axes[3], double timeMs);
// The same with the live profile's sway settings.
Vec3 SwayOffset(double timeMs);

// Tester settings (not saved).
struct TesterSettings {
  bool showDots = false;     // "Show dots"
  bool fakeCamera = false;   // "Fake CAM"
  double rndRange = 0;       // "rnd range": jitter amplitude r
  double camFps = 15;        // "Cam FPS": F
  double camFpsInstability = 0;  // "Cam FPS instability": I
  double camDelayMs = 100;   // "Cam Delay"
};
TesterSettings& testerSettings();

struct FakeCameraState {
  double nextFrameMs = -1;
  uint32_t random = 12853;
  Vec3 held;
  double heldMs = 0;
};
FakeCameraState& fakeCameraState();

// One step of the tester's pseudo-random sequence: rotate-right-by-7 of (state x 11 + 17).
uint32_t fakeRandomStep(uint32_t state);

// Imitates a camera: holds the position and its time between imitated frames, adds jitter to x and
// z at each new frame. Position and time are in/out.
void FakeCamera(Vec3& position, double& timeMs, FakeCameraState& state, const TesterSettings& settings);
void FakeCamera(Vec3& position, double& timeMs);

// --- Dot queue ---
struct DotColour {
  uint8_t r, g, b, a;
};
struct Dot {
  double x, y, z;
  DotColour colour;
};

class DotQueue {
 public:
  static constexpr int kCapacity = 1001;
  // Adds a dot while "Show dots" is on and the queue has room; otherwise does nothing.
  void push(double x, double y, double z, DotColour colour);
  int size() const { return count_; }
  const Dot& at(int i) const { return dots_[i]; }
  void clear() { count_ = 0; }

 private:
  Dot dots_[kCapacity];
  int count_ = 0;
};
DotQueue& dotQueue();

inline void QueueDot(double x, double y, double z, DotColour colour) { dotQueue().push(x, y, z, colour); }

// Where the overlay draws a dot (top view, HUD space 1080 wide): the overlay scale is
// f = k x 1080 / effW with k the pixels per table unit.
struct DotPlacement {
  double x, y;
};
DotPlacement dotHudPosition(const Dot& dot, double pixelsPerTableUnit, double effW, double effH);

}  // namespace tracking
