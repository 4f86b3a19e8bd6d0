#pragma once
// A private folder for fuzz targets that go through files, made once per process and removed at
// its normal exit. Portable, so that the same targets replay their corpora in the Windows build.
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace fuzz {

inline const std::string& scratchFolder(const char* tag) {
  namespace fs = std::filesystem;
  struct Folder {
    std::string path;
    ~Folder() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  };
  static const Folder folder = [tag] {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
#ifndef _WIN32
    if (fs::is_directory("/dev/shm", ec)) base = "/dev/shm";  // every input writes files
#endif
    if (base.empty()) std::abort();
    std::mt19937 pick(static_cast<unsigned>(std::random_device{}() ^ static_cast<unsigned>(std::time(nullptr))));
    for (int attempt = 0; attempt < 100; ++attempt) {
      fs::path dir = base / ("zax-fuzz-" + std::string(tag) + "-" + std::to_string(pick()));
      if (fs::create_directory(dir, ec)) return Folder{dir.string()};
    }
    std::abort();
  }();
  return folder.path;
}

}  // namespace fuzz
