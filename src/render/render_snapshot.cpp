#include "render/render_snapshot.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "platform/platform_contexts.h"
#include "settings/settings_host.h"
#include "platform/platform_file_system.h"
#include "platform/platform_gl.h"
#include "platform/platform_screen_messages.h"
#include "platform/platform_window.h"
#include "render/render_snapshot_gl.h"
#include "render/render_snapshot_writer.h"
#include "render/render_stereo.h"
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
  const settings::HostSettings& hs = settings::hostSettings();
  w = static_cast<int>(hs.Width);
  h = static_cast<int>(hs.Height);
}

// A window larger than any screen is a wrong size, not a picture to allocate.
constexpr int kMaxSide = 16384;

void reportWrite(bool written) {
  if (written)
    platform::hudMessage(540, 300, 3.0f, true, 3000, "#ceea#Snapshot saved#m0#");
  else
    platform::hudMessage(540, 300, 3.0f, true, 3000, "#cf00#Snapshot not saved#m0#");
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
    if (snapshotNameReserved(names[i])) continue;  // a picture on its way to that name
    uint64_t t = 0;
    if (!platform::fileModifiedTime(names[i].c_str(), t)) return names[i];
    if (t < oldestTime) {
      oldestTime = t;
      oldest = i;
    }
  }
  return names[oldest];
}

namespace {

// Window k's picture (its context current): read (the main window's through the stereo output
// when `composed`), turned, named and queued. False while the main window's picture waits for its
// second eye.
bool saveWindow(int k, void* dc, bool composed) {
  int w = 0, h = 0;
  windowSize(dc, w, h);
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return true;  // nothing to read
  if (!snapshotWriterHasRoom()) {
    reportWrite(false);  // two pictures still on their way to the disk: this one is refused
    return true;
  }
  try {
    cv::Mat picture(h, w, CV_8UC3);
    if (composed && k == 0) {
      if (!stereoSnapshotPicture(w, h, picture.data)) return false;
    } else {
      readBackBufferBgr(w, h, picture.data);
    }
    cv::flip(picture, picture, 0);  // GL rows run bottom-up
    const settings::GlobalBlock& g = settings::globalBlock();
    if (k == 0) picture = orientPlayfield(picture, g.snapshotFlip, g.snapshotRotate);
    const std::string playfieldFolder = snapshotFolder(snapShotPath, settings::moduleFolder());
    const std::string backboxFolder = snapshotFolder(snapShotBackboxPath, settings::moduleFolder());
    const std::string& folder = k == 0 ? playfieldFolder : backboxFolder;
    const char* suffix = k > 0 && sameFolder(playfieldFolder, backboxFolder) ? "backglass" : "";
    const std::string path = snapshotFileName(folder, settings::tableName(), suffix);
    if (!queueSnapshotFile(path, std::move(picture))) reportWrite(false);
  } catch (...) {
    reportWrite(false);
  }
  return true;
}

// The player window and the backbox (the table's first two entries); a further window of the host
// is none of the table's pictures.
int windowCount() {
  constexpr int kTableWindows = 2;
  const platform::HostContextTable& t = platform::contextTable();
  return t.active < 0 ? 0 : t.active < kTableWindows ? t.active : kTableWindows;
}

// The windows of the pending request whose picture is taken (bit k for window k).
uint32_t g_taken = 0;

void finishRequest() {
  snapshotRequested = false;
  g_taken = 0;
  dropStereoSnapshot();
}

}  // namespace

void TakeSnapshot() {
  const platform::HostContextTable& table = platform::contextTable();
  const platform::RealPointers& real = platform::real();
  void *callerDc = nullptr, *callerRc = nullptr;
  platform::lastMadeCurrent(callerDc, callerRc);
  const int count = windowCount();
  for (int k = 0; k < count; ++k) {
    if (real.wglMakeCurrent) real.wglMakeCurrent(table.dc[k], table.rc[k]);
    saveWindow(k, table.dc[k], false);
  }
  // The caller's pair again (the main window's when none was seen).
  if (!callerRc && count > 0) {
    callerDc = table.dc[0];
    callerRc = table.rc[0];
  }
  if (count > 0 && real.wglMakeCurrent) real.wglMakeCurrent(callerDc, callerRc);
  finishRequest();
}

// Each window's picture is read at the start of its own swap, while its back buffer holds its
// finished frame (after its swap the back buffer is undefined), the main window's before the
// overlay. The request ends when every window has given its picture, or when the main window's
// turn comes round again (a window that did not swap in a whole frame is left out).
void takeSnapshotIfRequested(void* dc) {
  collectSnapshotWrites(reportWrite);
  if (!snapshotRequested) {
    g_taken = 0;
    return;
  }
  const platform::HostContextTable& t = platform::contextTable();
  const int count = windowCount();
  int k = 0;
  while (k < count && t.dc[k] != dc) ++k;
  if (count == 0) finishRequest();
  if (k >= count) return;
  if (g_taken & (1u << k)) {
    if (k == 0) finishRequest();
    return;
  }
  // The window's own context for the read, then the caller's pair again.
  const platform::RealPointers& real = platform::real();
  void *callerDc = nullptr, *callerRc = nullptr;
  platform::lastMadeCurrent(callerDc, callerRc);
  const bool switchContext = real.wglMakeCurrent && callerRc && t.rc[k] && callerRc != t.rc[k];
  if (switchContext) real.wglMakeCurrent(t.dc[k], t.rc[k]);
  const bool taken = saveWindow(k, dc, true);
  if (switchContext) real.wglMakeCurrent(callerDc, callerRc);
  if (!taken) return;
  g_taken |= 1u << k;
  if (g_taken == (count >= 32 ? ~0u : (1u << count) - 1)) finishRequest();
}

}  // namespace render
