#include "wiisim_scene.h"

#include <cmath>

namespace wiisim {

void dotsFromReport(const irscene::CameraReport& r, Dot out[4]) {
  for (int i = 0; i < 4; ++i) {
    const irscene::RawDot& d = r.slot[i];
    out[i] = d.visible ? Dot{true, d.x, d.y, d.size} : Dot{};
  }
}

SceneDots::SceneDots(const irscene::Scene& scene, const irscene::Observation& observation)
    : scene_(scene), observer_(observation) {}

void SceneDots::followHead(const std::vector<irscene::PathPoint>& path, int ledCount, double separationMm) {
  std::lock_guard<std::mutex> lock(m_);
  path_ = path;
  ledCount_ = ledCount;
  separation_ = separationMm;
  board_ = false;
  boardPoses_.clear();
}

void SceneDots::showBoard(const irscene::Pose& board) {
  std::lock_guard<std::mutex> lock(m_);
  boardPose_ = board;
  boardPoses_.clear();
  board_ = true;
}

void SceneDots::showBoards(const std::vector<irscene::Pose>& poses, double periodMs) {
  std::lock_guard<std::mutex> lock(m_);
  boardPoses_ = poses;
  boardPeriodMs_ = periodMs > 1 ? periodMs : 1;
  board_ = !poses.empty();
}

void SceneDots::dots(int camera, double timeMs, Dot out[4]) {
  std::lock_guard<std::mutex> lock(m_);
  irscene::Vec3 points[4];
  int n = 0;
  if (board_ && !boardPoses_.empty()) {
    // The board is out of sight for the first quarter of each period, as a player moves it to the
    // next pose: a report read late from one Wiimote can then not pair one pose with the next.
    const double t = timeMs > 0 ? timeMs : 0;
    const size_t k = static_cast<size_t>(t / boardPeriodMs_) % boardPoses_.size();
    if (t - std::floor(t / boardPeriodMs_) * boardPeriodMs_ >= boardPeriodMs_ / 4) {
      irscene::boardLedsInScene(scene_, boardPoses_[k], points);
      n = 4;
    }
  } else if (board_) {
    irscene::boardLedsInScene(scene_, boardPose_, points);
    n = 4;
  } else if (!path_.empty()) {
    n = irscene::headLeds(irscene::headAt(path_, timeMs), ledCount_, separation_, points);
  }
  dotsFromReport(observer_.observe(scene_.cam[camera & 1], points, n), out);
}

}  // namespace wiisim
