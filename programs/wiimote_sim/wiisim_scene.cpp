#include "wiisim_scene.h"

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
    const size_t k = static_cast<size_t>(timeMs > 0 ? timeMs / boardPeriodMs_ : 0) % boardPoses_.size();
    irscene::boardLedsInScene(scene_, boardPoses_[k], points);
    n = 4;
  } else if (board_) {
    irscene::boardLedsInScene(scene_, boardPose_, points);
    n = 4;
  } else if (!path_.empty()) {
    n = irscene::headLeds(irscene::headAt(path_, timeMs), ledCount_, separation_, points);
  }
  dotsFromReport(observer_.observe(scene_.cam[camera & 1], points, n), out);
}

}  // namespace wiisim
