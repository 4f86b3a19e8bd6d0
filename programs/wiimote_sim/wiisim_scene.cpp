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

void SceneDots::followHead(const std::vector<irscene::PathPoint>& path, int ledCount, double separationMm,
                           double originMs) {
  std::lock_guard<std::mutex> lock(m_);
  path_ = path;
  ledCount_ = ledCount;
  separation_ = separationMm;
  pathOriginMs_ = originMs;
  shown_ = path_.empty() ? Shown::kNothing : Shown::kHead;
}

void SceneDots::restartHead(double originMs) {
  std::lock_guard<std::mutex> lock(m_);
  pathOriginMs_ = originMs;
  shown_ = path_.empty() ? Shown::kNothing : Shown::kHead;
}

void SceneDots::showBoard(const irscene::Pose& board) {
  std::lock_guard<std::mutex> lock(m_);
  boardPose_ = board;
  shown_ = Shown::kBoard;
}

void SceneDots::showBoards(const std::vector<irscene::Pose>& poses, double periodMs) {
  std::lock_guard<std::mutex> lock(m_);
  boardPoses_ = poses;
  boardPeriodMs_ = periodMs > 1 ? periodMs : 1;
  shown_ = poses.empty() ? Shown::kNothing : Shown::kBoards;
}

void SceneDots::showMark(int k) {
  std::lock_guard<std::mutex> lock(m_);
  mark_ = k < 0 ? 0 : k > 2 ? 2 : k;
  shown_ = Shown::kMark;
}

void SceneDots::hide() {
  std::lock_guard<std::mutex> lock(m_);
  shown_ = Shown::kNothing;
}

double SceneDots::pathMs(double nowMs) {
  std::lock_guard<std::mutex> lock(m_);
  return shown_ == Shown::kHead ? nowMs - pathOriginMs_ : -1;
}

void SceneDots::dots(int camera, double timeMs, Dot out[4]) {
  std::lock_guard<std::mutex> lock(m_);
  irscene::Vec3 points[4];
  int n = 0;
  switch (shown_) {
    case Shown::kBoards: {
      // The board is out of sight for the first quarter of each period, as a player moves it to
      // the next pose: a report read late from one Wiimote can then not pair one pose with the next.
      const double t = timeMs > 0 ? timeMs : 0;
      const size_t k = static_cast<size_t>(t / boardPeriodMs_) % boardPoses_.size();
      if (t - std::floor(t / boardPeriodMs_) * boardPeriodMs_ >= boardPeriodMs_ / 4) {
        irscene::boardLedsInScene(scene_, boardPoses_[k], points);
        n = 4;
      }
      break;
    }
    case Shown::kBoard:
      irscene::boardLedsInScene(scene_, boardPose_, points);
      n = 4;
      break;
    case Shown::kMark:
      points[0] = scene_.marks[mark_];
      n = 1;
      break;
    case Shown::kHead:
      n = irscene::headLeds(irscene::headAt(path_, timeMs - pathOriginMs_), ledCount_, separation_, points);
      break;
    case Shown::kNothing:
      break;
  }
  dotsFromReport(observer_.observe(scene_.cam[camera & 1], points, n), out);
}

}  // namespace wiisim
