#pragma once
// A dot source from the simulated IR scene (tests/support/ir_scene.h): the two cameras see the
// calibration board's four LEDs at a pose, one LED held at a display mark, or one or two head
// LEDs following a scripted head path, with the scene's noise and dropped dots. Thread-safe: both
// devices' threads ask, and a host's cues change what is shown.
#include <mutex>
#include <vector>

#include "ir_scene.h"
#include "wiisim_device.h"

namespace wiisim {

class SceneDots : public DotSource {
 public:
  SceneDots(const irscene::Scene& scene, const irscene::Observation& observation);
  // The head LEDs along a path; the path's time 0 is originMs of the simulator's clock.
  void followHead(const std::vector<irscene::PathPoint>& path, int ledCount, double separationMm,
                  double originMs = 0);
  // The last path again from originMs (the head at the path's start then).
  void restartHead(double originMs);
  // The board at a pose.
  void showBoard(const irscene::Pose& board);
  // The board at each pose in turn, periodMs each (a guided calibration's frames).
  void showBoards(const std::vector<irscene::Pose>& poses, double periodMs);
  // One LED held at display mark k (0 bottom left, 1 bottom right, 2 centre).
  void showMark(int k);
  // Nothing in sight.
  void hide();
  // The head path's time at the simulator's time nowMs; -1 while no path is followed.
  double pathMs(double nowMs);
  void dots(int camera, double timeMs, Dot out[4]) override;

 private:
  enum class Shown { kNothing, kHead, kBoard, kBoards, kMark };
  std::mutex m_;
  irscene::Scene scene_;
  irscene::Observer observer_;
  Shown shown_ = Shown::kNothing;
  std::vector<irscene::PathPoint> path_;
  double pathOriginMs_ = 0;
  int ledCount_ = 1;
  double separation_ = 0;
  irscene::Pose boardPose_;
  std::vector<irscene::Pose> boardPoses_;
  double boardPeriodMs_ = 0;
  int mark_ = 0;
};

// The scene's report slots as the simulated device's dots.
void dotsFromReport(const irscene::CameraReport& r, Dot out[4]);

}  // namespace wiisim
