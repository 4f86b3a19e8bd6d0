#pragma once
// The snapshot files are encoded and written on a thread of their own, so the host's frame waits
// only for the read of its back buffer, not for the PNG encoder. The thread starts with the first
// snapshot and ends when the main window's context goes (never at the module's unload, where
// waiting for a thread would wait on the loader).
#include <string>

#include <opencv2/core.hpp>

namespace render {

// Queues `picture` (taken over) for `path`. The file already exists (created empty by the caller),
// so the name rule sees the name as taken before the picture is in it.
void queueSnapshotFile(const std::string& path, cv::Mat&& picture);

// The results of the writes finished since the last call, oldest first: calls `report` with true
// for a file written, false for one that could not be. Rendering thread.
void collectSnapshotWrites(void (*report)(bool written));

// Waits until every queued file is written and ends the thread.
void finishSnapshotWrites();

}  // namespace render
