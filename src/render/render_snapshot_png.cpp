// PNG files through OpenCV's image codecs.
#include <opencv2/imgcodecs.hpp>

#include "render/render_snapshot.h"

namespace render {

bool writeSnapshotPng(const std::string& path, const cv::Mat& bgr) {
  try {
    return cv::imwrite(path, bgr);
  } catch (...) {
    return false;
  }
}

}  // namespace render
