#include "render/render_snapshot.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "host/host_lifecycle.h"
#include "host/host_settings.h"
#include "hud/hud_keys.h"
#include "hud/hud_overlay.h"
#include "platform/platform_file.h"
#include "platform/platform_gl.h"
#include "platform/platform_window.h"
#include "render/render_snapshot_gl.h"
#include "render/render_snapshot_writer.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"

namespace render {
namespace {

constexpr size_t kFolderMax = 259;  // characters, the added separator included
constexpr int kNames = 5;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool sameFolder(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

void windowSize(void* dc, int& w, int& h) {
  if (platform::windowClientSize(dc, w, h)) return;
  const host::HostSettings& hs = host::hostSettings();
  w = static_cast<int>(hs.Width);
  h = static_cast<int>(hs.Height);
}

// A window larger than any screen is a wrong size, not a picture to allocate.
constexpr int kMaxSide = 16384;

// The back buffer of the current context, top row first.
bool readWindow(void* dc, cv::Mat& out) {
  int w = 0, h = 0;
  windowSize(dc, w, h);
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
  out.create(h, w, CV_8UC3);
  readBackBufferBgr(w, h, out.data);
  cv::flip(out, out, 0);
  return true;
}

void reportWrite(bool written) {
  if (written)
    hud::hudMessage(540, 300, 3.0f, true, 3000, "#ceea#Snapshot saved#m0#");
  else
    hud::hudMessage(540, 300, 3.0f, true, 3000, "#cf00#Snapshot not saved#m0#");
}

// The name is taken at once (an empty file), so a snapshot right after this one, before the
// picture is written, chooses the next name.
bool reserve(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace

cv::Mat orientPlayfield(const cv::Mat& picture, int flip, int rotate) {
  cv::Mat img = picture.clone();
  switch (flip) {
    case 1: cv::flip(img, img, 0); break;
    case 2: cv::flip(img, img, 1); break;
    case 3: cv::flip(img, img, -1); break;
    default: break;
  }
  cv::Mat t;
  switch (rotate) {
    case 1:
      cv::transpose(img, t);
      cv::flip(t, img, 1);
      break;
    case 2: cv::flip(img, img, -1); break;
    case 3:
      cv::flip(img, t, 1);
      cv::transpose(t, img);
      break;
    default: break;
  }
  return img;
}

std::string snapshotFolder(const char* setting, const char* moduleFolder) {
  const std::string text = setting ? setting : "";
  bool absolute = text.find(':') != std::string::npos;
#ifndef _WIN32
  absolute = absolute || (!text.empty() && text[0] == '/');
#endif
  std::string folder = absolute ? text : std::string(moduleFolder ? moduleFolder : "") + platform::kPathSeparator + text;
  if (folder.empty() || !isSeparator(folder.back())) {
    if (folder.size() > kFolderMax - 1) folder.resize(kFolderMax - 1);
    folder += platform::kPathSeparator;
  } else if (folder.size() > kFolderMax) {
    folder.resize(kFolderMax - 1);
    folder += platform::kPathSeparator;
  }
  return folder;
}

std::string snapshotFileName(const std::string& folder, const char* table, const char* suffix) {
  const std::string stem = folder + (table ? table : "") + (suffix ? suffix : "");
  std::string names[kNames];
  names[0] = stem + ".png";
  for (int i = 1; i < kNames; ++i) names[i] = stem + std::to_string(i + 1) + ".png";
  int oldest = 0;
  uint64_t oldestTime = UINT64_MAX;
  for (int i = 0; i < kNames; ++i) {
    uint64_t t = 0;
    if (!platform::fileModifiedTime(names[i].c_str(), t)) return names[i];
    if (t < oldestTime) {
      oldestTime = t;
      oldest = i;
    }
  }
  return names[oldest];
}

void TakeSnapshot() {
  const host::HostContextTable& table = host::contextTable();
  const settings::GlobalBlock& g = settings::globalBlock();
  const platform::RealPointers& real = platform::real();
  const std::string playfieldFolder = snapshotFolder(hud::snapShotPath, settings::moduleFolder());
  const std::string backboxFolder = snapshotFolder(hud::snapShotBackboxPath, settings::moduleFolder());
  const int count = table.active < host::kMaxContexts ? table.active : host::kMaxContexts;
  for (int k = 0; k < count; ++k) {
    if (real.wglMakeCurrent) real.wglMakeCurrent(table.dc[k], table.rc[k]);
    try {
      cv::Mat picture;
      if (!readWindow(table.dc[k], picture)) continue;
      if (k == 0) picture = orientPlayfield(picture, g.snapshotFlip, g.snapshotRotate);
      const std::string& folder = k == 0 ? playfieldFolder : backboxFolder;
      const char* suffix = k > 0 && sameFolder(playfieldFolder, backboxFolder) ? "backglass" : "";
      const std::string path = snapshotFileName(folder, settings::tableName(), suffix);
      if (reserve(path))
        queueSnapshotFile(path, std::move(picture));
      else
        reportWrite(false);
    } catch (...) {
      reportWrite(false);
    }
  }
  if (count > 0 && real.wglMakeCurrent) real.wglMakeCurrent(table.dc[0], table.rc[0]);
  hud::snapshotRequested = false;
}

// At the start of the main window's swap its back buffer holds the finished playfield. At another
// window's swap the main window has already swapped (and drawn the overlay into its picture), so
// the request waits for the main window's next swap.
void takeSnapshotIfRequested() {
  collectSnapshotWrites(reportWrite);
  if (hud::snapshotRequested && host::contextRole() == host::kRoleMain) TakeSnapshot();
}

}  // namespace render
