#pragma once
// A dot source from the simulated IR scene (tests/support/ir_scene.h): the two cameras see either
// the calibration board's four LEDs at a pose, or one or two head LEDs following a scripted head
// path, with the scene's noise and dropped dots. Thread-safe: both devices' threads ask.
#include <mutex>
#include <vector>

#include "ir_scene.h"
#include "wiisim_device.h"

namespace wiisim {

class SceneDots : public DotSource {
 public:
  SceneDots(const irscene::Scene& scene, const irscene::Observation& observation);
  // The head LEDs along a path (time in ms from the simulator's start).
  void followHead(const std::vector<irscene::PathPoint>& path, int ledCount, double separationMm);
  // The board at a pose, until followHead.
  void showBoard(const irscene::Pose& board);
  // The board at each pose in turn, periodMs each (a guided calibration's frames), until followHead.
  void showBoards(const std::vector<irscene::Pose>& poses, double periodMs);
  void dots(int camera, double timeMs, Dot out[4]) override;

 private:
  std::mutex m_;
  irscene::Scene scene_;
  irscene::Observer observer_;
  std::vector<irscene::PathPoint> path_;
  int ledCount_ = 1;
  double separation_ = 0;
  bool board_ = false;
  irscene::Pose boardPose_;
  std::vector<irscene::Pose> boardPoses_;
  double boardPeriodMs_ = 0;
};

// The scene's report slots as the simulated device's dots.
void dotsFromReport(const irscene::CameraReport& r, Dot out[4]);

}  // namespace wiisim
