#pragma once
// Saves that leave the rendering thread. A save hands the file's new content to a writer thread,
// which writes it through a temporary file and a replace; when a file's content is handed over
// again before the writer reached it, only the newest content is written. The writer thread runs
// only while there is something to write and then ends by itself, so nothing ever has to wait for
// it while the loader lock is held.
//
// A file that cannot be written (read-only, locked, folder gone) is tried again after a wait that
// doubles from kFirstRetryMs up to kLongestRetryMs; the player is told once ("Cannot save <name>"
// through the store's message entry) and again only after the file was saved and then failed anew.
#include <cstddef>

namespace settings {

inline constexpr size_t kMaxSaveBytes = 4096;
inline constexpr double kFirstRetryMs = 250;
inline constexpr double kLongestRetryMs = 8000;
inline constexpr const char* kCannotSaveMessage = "#cf00#Cannot save %s#m0#";

// Hands a file's content to the writer. fallbackPath (or null) is written when path cannot be.
// Returns false only when the paths are unusable or the content is larger than kMaxSaveBytes
// and its synchronous write failed.
bool queueFileSave(const char* path, const char* fallbackPath, const void* data, size_t size);

// Writes at once on the calling thread, after a write of the same file the writer may be doing;
// content of that file still waiting is dropped (this one is newer). Returns the write's result.
bool saveFileNow(const char* path, const char* fallbackPath, const void* data, size_t size);

// Writes everything still waiting (files waiting for a retry included) and returns when the
// writer thread has ended. For context deletion and BT::Kill; never under the loader lock.
void flushPendingSaves();

// Once per drawn frame, on the rendering thread: starts the writer for files whose retry time
// came, and shows the messages for files that could not be saved.
void pumpPendingSaves();

// Waits until the writer thread has ended (files waiting for a retry stay waiting).
void waitForSaveWriter();

// How the writer writes and tells time; the defaults are the platform's. Tests replace them.
struct SaveWriterEntries {
  bool (*writeFile)(const char* path, const void* data, size_t size);
  double (*nowMs)();
};
SaveWriterEntries& saveWriterEntries();

// Gives the writer's memory back when the module is unloaded, unless a writer thread is still on
// its way (flushPendingSaves at context deletion and BT::Kill makes sure none is). Waits for
// nothing; content not yet written is dropped.
void releaseSaveWriter();

// Flushes, then forgets every file, every failure and the hooks (tests, and the store's reset).
void resetSaveWriter();

}  // namespace settings
