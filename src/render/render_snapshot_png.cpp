// PNG files through OpenCV's image codecs.
#include <opencv2/imgcodecs.hpp>

#include <cstdio>

#include "render/render_snapshot.h"

namespace render {

// A picture that could not be written leaves no file behind: neither the empty one that took its
// name nor a cut-off PNG.
bool writeSnapshotPng(const std::string& path, const cv::Mat& bgr) {
  bool written = false;
  try {
    written = cv::imwrite(path, bgr);
  } catch (...) {
    written = false;
  }
  if (!written) std::remove(path.c_str());
  return written;
}

}  // namespace render
