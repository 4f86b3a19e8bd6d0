#pragma once
// A new empty folder under the system's temporary folder, its name starting with prefix; empty when
// none could be made.
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace testsupport {

inline std::string makeTempDir(const char* prefix) {
  static std::random_device rd;
  for (int i = 0; i < 100; ++i) {
    const std::filesystem::path p =
        std::filesystem::temp_directory_path() / (std::string(prefix) + std::to_string(rd()));
    std::error_code ec;
    if (std::filesystem::create_directory(p, ec)) return p.string();
  }
  return {};
}

}  // namespace testsupport
