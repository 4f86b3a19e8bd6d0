#pragma once
// Snapshots: on the snapshot key, the picture of every window the host renders into is saved as a
// PNG file, the playfield window's (turned to the cabinet's screen as the "Snapshot utility" page
// says) in SnapShotPath, the others' in SnapShotBackboxPath. Runs on the host's rendering thread,
// at the start of a swap, before the overlay and any stereo composition touch the picture.
#include <string>

#include <opencv2/core.hpp>

#include "render/render_snapshot_request.h"

namespace render {

// At the start of every swap of window `dc`, before its overlay: while a snapshot is requested, the
// window's picture is read (the main window's as the stereo output shows it) and queued for its
// file; the request ends when every window has given its picture. Also reports the files written
// since the last call ("Snapshot saved").
void takeSnapshotIfRequested(void* dc);
// Every window's back buffer at once, then the caller's context pair current again.
void TakeSnapshot();

// The playfield picture turned to the cabinet's screen: `flip` 0 none, 1 vertical, 2 horizontal,
// 3 both; then `rotate` by 0, 90, 180 or 270 degrees clockwise (0..3).
cv::Mat orientPlayfield(const cv::Mat& picture, int flip, int rotate);

// The folder of a window's pictures from its setting: relative to the module's folder unless it
// names a drive (has a ":"), and always ending in a separator; at most 259 characters.
std::string snapshotFolder(const char* setting, const char* moduleFolder);

// The file for a new picture: "<folder><table><suffix>.png" when free, else the first free of
// "<folder><table><suffix>2.png" .. "5.png", else the oldest of those five (it is overwritten).
// A name a pending picture has reserved is never free.
std::string snapshotFileName(const std::string& folder, const char* table, const char* suffix);

// Encodes an 8-bit, 3-channel BGR picture as PNG into `path`. False when it could not be written.
bool writeSnapshotPng(const std::string& path, const cv::Mat& bgr);

}  // namespace render
