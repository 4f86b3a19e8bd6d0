#include "settings/settings_writer.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/platform_clock.h"
#include "platform/platform_data_files.h"
#include "settings/settings_store.h"

namespace settings {
namespace {

constexpr int kFiles = 8;

// One file the writer knows. Content waits in data while pending; the writer copies it out before
// writing, so a newer hand-over never tears the content being written.
struct FileSlot {
  bool used = false;
  char path[kPathBytes] = "";
  char fallback[kPathBytes] = "";
  uint8_t data[kMaxSaveBytes];
  size_t size = 0;
  bool pending = false;
  bool busy = false;        // being written now (by the writer or a synchronous save)
  int failures = 0;         // failed attempts in a row
  double retryAtMs = 0;
  bool reported = false;    // the player was told about this run of failures
  bool reportDue = false;   // ... and the message is still to be shown
};

// Made at the first save; given back by releaseSaveWriter when the module is unloaded (never by a
// destructor at unload, where the loader lock is held).
struct Writer {
  std::mutex m;
  std::condition_variable cv;
  FileSlot files[kFiles];
  std::thread* thread = nullptr;  // the running writer, or the last one, joined before the next
  bool running = false;
  bool flushing = false;
  SaveWriterEntries hooks{platform::writeFileReplacing, platform::perfCounterMs};
};

Writer* g_writer = nullptr;

Writer& writer() {
  if (!g_writer) g_writer = new Writer;
  return *g_writer;
}

struct Job {
  char path[kPathBytes];
  char fallback[kPathBytes];
  uint8_t data[kMaxSaveBytes];
  size_t size;
};

bool writeWithFallback(const SaveWriterEntries& hooks, const char* path, const char* fallback,
                       const void* data, size_t size) {
  if (path && *path && hooks.writeFile(path, data, size)) return true;
  return fallback && *fallback && hooks.writeFile(fallback, data, size);
}

void copyPath(char* dst, const char* src) { std::snprintf(dst, kPathBytes, "%s", src ? src : ""); }

bool pathFits(const char* p) { return !p || std::strlen(p) < kPathBytes; }

FileSlot* findFile(Writer& w, const char* path) {
  for (FileSlot& f : w.files)
    if (f.used && std::strcmp(f.path, path) == 0) return &f;
  return nullptr;
}

// The file's slot, or a new one: an unused slot, else one with nothing left to do.
FileSlot* slotFor(Writer& w, const char* path) {
  if (FileSlot* f = findFile(w, path)) return f;
  for (FileSlot& f : w.files)
    if (!f.used) {
      f = FileSlot{};
      f.used = true;
      copyPath(f.path, path);
      return &f;
    }
  for (FileSlot& f : w.files)
    if (!f.pending && !f.busy && f.failures == 0 && !f.reportDue) {
      f = FileSlot{};
      f.used = true;
      copyPath(f.path, path);
      return &f;
    }
  return nullptr;
}

bool due(const FileSlot& f, double now) {
  return f.used && f.pending && !f.busy && (f.failures == 0 || f.retryAtMs <= now);
}

void take(FileSlot& f, Job& job) {
  std::memcpy(job.path, f.path, kPathBytes);
  std::memcpy(job.fallback, f.fallback, kPathBytes);
  std::memcpy(job.data, f.data, f.size);
  job.size = f.size;
  f.pending = false;
  f.busy = true;
}

void finish(Writer& w, FileSlot& f, bool ok) {
  f.busy = false;
  if (ok) {
    f.failures = 0;
    f.reported = false;
    f.reportDue = false;
  } else {
    // The content stays to be written; a newer hand-over replaces it.
    f.pending = true;
    ++f.failures;
    double wait = kFirstRetryMs;
    for (int i = 1; i < f.failures && wait < kLongestRetryMs; ++i) wait *= 2;
    f.retryAtMs = w.hooks.nowMs() + (wait < kLongestRetryMs ? wait : kLongestRetryMs);
    if (!f.reported) f.reported = f.reportDue = true;
  }
  w.cv.notify_all();
}

// Writes one slot's content with the lock released around the write.
void writeSlot(Writer& w, FileSlot& f, std::unique_lock<std::mutex>& lk) {
  Job job;
  take(f, job);
  const SaveWriterEntries hooks = w.hooks;
  lk.unlock();
  const bool ok = writeWithFallback(hooks, job.path, job.fallback, job.data, job.size);
  lk.lock();
  finish(w, f, ok);
}

// Writes every file that is due, until none is. Runs on the writer thread, or on the calling
// thread when no thread could be started.
void drain(Writer& w, std::unique_lock<std::mutex>& lk) {
  for (int rounds = 0; rounds < 1000000; ++rounds) {
    const double now = w.hooks.nowMs();
    FileSlot* next = nullptr;
    for (FileSlot& f : w.files)
      if (due(f, now)) {
        next = &f;
        break;
      }
    if (!next) return;
    writeSlot(w, *next, lk);
  }
}

void writerMain() noexcept {
  Writer& w = writer();
  try {
    std::unique_lock<std::mutex> lk(w.m);
    try {
      drain(w, lk);
    } catch (...) {
    }
    w.running = false;
    w.cv.notify_all();
  } catch (...) {
  }
}

// No writer thread and no write of any file under way.
bool idle(const Writer& w) {
  if (w.running) return false;
  for (const FileSlot& f : w.files)
    if (f.busy) return false;
  return true;
}

void joinFinishedThread(Writer& w) {
  if (!w.thread) return;
  if (w.thread->joinable()) w.thread->join();
  delete w.thread;
  w.thread = nullptr;
}

// Starts the writer when something is due and it is not running. Called with the lock held.
void startIfDue(Writer& w, std::unique_lock<std::mutex>& lk) {
  if (w.running || w.flushing) return;
  const double now = w.hooks.nowMs();
  bool any = false;
  for (const FileSlot& f : w.files) any |= due(f, now);
  if (!any) return;
  joinFinishedThread(w);  // it said it ended; this only collects it
  w.running = true;
  try {
    w.thread = new std::thread(writerMain);
  } catch (...) {
    w.thread = nullptr;
    w.running = false;
    drain(w, lk);  // no thread: write here rather than lose the save
  }
}

}  // namespace

SaveWriterEntries& saveWriterEntries() { return writer().hooks; }

bool queueFileSave(const char* path, const char* fallbackPath, const void* data, size_t size) {
  if (!path || !*path || !pathFits(path) || !pathFits(fallbackPath) || (size > 0 && !data))
    return false;
  if (size > kMaxSaveBytes) return saveFileNow(path, fallbackPath, data, size);
  Writer& w = writer();
  try {
    std::unique_lock<std::mutex> lk(w.m);
    FileSlot* f = slotFor(w, path);
    if (!f) {  // every slot busy with other files: write here
      const SaveWriterEntries hooks = w.hooks;
      lk.unlock();
      return writeWithFallback(hooks, path, fallbackPath, data, size);
    }
    copyPath(f->fallback, fallbackPath);
    std::memcpy(f->data, data, size);
    f->size = size;
    f->pending = true;
    startIfDue(w, lk);
    return true;
  } catch (...) {
    return false;
  }
}

bool saveFileNow(const char* path, const char* fallbackPath, const void* data, size_t size) {
  if (!path || !*path || !pathFits(path) || !pathFits(fallbackPath) || (size > 0 && !data))
    return false;
  Writer& w = writer();
  try {
    std::unique_lock<std::mutex> lk(w.m);
    FileSlot* f = findFile(w, path);
    if (f) {
      w.cv.wait(lk, [f] { return !f->busy; });
      f->pending = false;  // older than this content
      f->busy = true;
    }
    const SaveWriterEntries hooks = w.hooks;
    lk.unlock();
    const bool ok = writeWithFallback(hooks, path, fallbackPath, data, size);
    lk.lock();
    if (f) {
      f->busy = false;
      if (ok) f->failures = 0, f->reported = f->reportDue = false;
      w.cv.notify_all();
    }
    return ok;
  } catch (...) {
    return false;
  }
}

void waitForSaveWriter() {
  Writer& w = writer();
  try {
    std::unique_lock<std::mutex> lk(w.m);
    w.cv.wait(lk, [&w] { return !w.running; });
    joinFinishedThread(w);
  } catch (...) {
  }
}

void flushPendingSaves() {
  Writer& w = writer();
  try {
    std::unique_lock<std::mutex> lk(w.m);
    w.flushing = true;
    w.cv.wait(lk, [&w] { return idle(w); });
    joinFinishedThread(w);
    // Each file once, waiting for a retry or not; one that fails again stays for later.
    bool tried[kFiles] = {};
    for (int i = 0; i < kFiles; ++i) {
      FileSlot& f = w.files[i];
      if (f.used && f.pending && !f.busy && !tried[i]) {
        tried[i] = true;
        writeSlot(w, f, lk);
      }
    }
    w.flushing = false;
  } catch (...) {
  }
}

void pumpPendingSaves() {
  Writer& w = writer();
  char names[kFiles][kPathBytes];
  int count = 0;
  try {
    std::unique_lock<std::mutex> lk(w.m);
    for (FileSlot& f : w.files) {
      if (!f.reportDue) continue;
      f.reportDue = false;
      const char* name = f.path;
      for (const char* p = f.path; *p; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
      copyPath(names[count++], name);
    }
    startIfDue(w, lk);
  } catch (...) {
  }
  // Outside the lock: the message list is the overlay's.
  void (*message)(int, int, float, bool, unsigned, const char*) = storeEntries().message;
  for (int i = 0; i < count && message; ++i) {
    char name[kPathBytes];
    std::memcpy(name, names[i], kPathBytes);
    char text[kPathBytes + 32];
    std::snprintf(text, sizeof text, kCannotSaveMessage, name);
    message(540, 300, 3.0f, true, 3000, text);
  }
}

void releaseSaveWriter() {
  Writer* w = g_writer;
  if (!w) return;
  try {
    std::unique_lock<std::mutex> lk(w->m);
    // A writer still on its way keeps what it uses: it is never waited for here.
    if (w->running) return;
    if (w->thread) {
      // It has said it ended; it is not joined here, where the loader lock may be held.
      w->thread->detach();
      delete w->thread;
      w->thread = nullptr;
    }
  } catch (...) {
    return;
  }
  delete w;
  g_writer = nullptr;
}

void resetSaveWriter() {
  flushPendingSaves();
  Writer& w = writer();
  std::unique_lock<std::mutex> lk(w.m);
  w.cv.wait(lk, [&w] { return idle(w); });
  joinFinishedThread(w);
  for (FileSlot& f : w.files) f = FileSlot{};
  w.hooks = SaveWriterEntries{platform::writeFileReplacing, platform::perfCounterMs};
}

}  // namespace settings
