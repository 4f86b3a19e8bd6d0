// PNG files through OpenCV's image codecs.
#include <opencv2/imgcodecs.hpp>

#include <vector>

#include "platform/platform_data_files.h"
#include "render/render_snapshot.h"

namespace render {

// The picture is encoded in memory and written beside its name, then put in place: a failure at
// any step (a full disk, say) leaves whatever file had the name untouched.
bool writeSnapshotPng(const std::string& path, const cv::Mat& bgr) {
  std::vector<unsigned char> png;
  try {
    if (!cv::imencode(".png", bgr, png)) return false;
  } catch (...) {
    return false;
  }
  return platform::writeFileReplacing(path.c_str(), png.data(), png.size());
}

}  // namespace render
