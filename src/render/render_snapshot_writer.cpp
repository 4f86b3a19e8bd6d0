#include "render/render_snapshot_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "render/render_snapshot.h"

namespace render {
namespace {

struct Job {
  std::string path;
  cv::Mat picture;
};

struct Writer {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<Job> jobs;
  std::vector<bool> finished;
  bool stopping = false;
  std::thread thread;
  // Finished at the main window's context deletion; a process that ends without one has no
  // thread of ours left to wait for.
  ~Writer() {
    if (thread.joinable()) thread.detach();
  }
};

Writer& writer() {
  static Writer w;
  return w;
}

void run() {
  Writer& w = writer();
  std::unique_lock<std::mutex> hold(w.lock);
  for (;;) {
    w.wake.wait(hold, [&w] { return w.stopping || !w.jobs.empty(); });
    if (w.jobs.empty()) return;  // stopping, and nothing left to write
    Job job = std::move(w.jobs.front());
    w.jobs.pop_front();
    hold.unlock();
    const bool written = writeSnapshotPng(job.path, job.picture);
    job.picture.release();
    hold.lock();
    w.finished.push_back(written);
  }
}

}  // namespace

void queueSnapshotFile(const std::string& path, cv::Mat&& picture) {
  Writer& w = writer();
  std::lock_guard<std::mutex> hold(w.lock);
  w.jobs.push_back(Job{path, std::move(picture)});
  if (!w.thread.joinable()) {
    w.stopping = false;
    try {
      w.thread = std::thread(run);
    } catch (...) {
      // No thread: the picture is written here, late but not lost.
      Job job = std::move(w.jobs.back());
      w.jobs.pop_back();
      w.finished.push_back(writeSnapshotPng(job.path, job.picture));
      return;
    }
  }
  w.wake.notify_one();
}

void collectSnapshotWrites(void (*report)(bool written)) {
  std::vector<bool> done;
  {
    Writer& w = writer();
    std::lock_guard<std::mutex> hold(w.lock);
    done.swap(w.finished);
  }
  for (bool written : done) report(written);
}

void finishSnapshotWrites() {
  Writer& w = writer();
  {
    std::lock_guard<std::mutex> hold(w.lock);
    if (!w.thread.joinable()) return;
    w.stopping = true;
  }
  w.wake.notify_one();
  w.thread.join();
}

}  // namespace render
