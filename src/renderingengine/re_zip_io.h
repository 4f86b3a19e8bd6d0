#pragma once
// Assimp's file access over a zip archive held in memory: each file opened is inflated into a
// memory stream. Names are compared without regard to case, with '\' and '/' alike and a leading
// "./" ignored.
#include <assimp/IOSystem.hpp>

#include <string>
#include <vector>

namespace ReZAX {

class ZipIOSystem final : public Assimp::IOSystem {
 public:
  // Null when the bytes are no archive.
  static ZipIOSystem* open(const void* data, size_t size);
  // Streams an importer opened and never closed (it leaves them behind when a scene fails to
  // load) go with the archive.
  ~ZipIOSystem() override;

  bool Exists(const char* file) const override;
  char getOsSeparator() const override { return '/'; }
  Assimp::IOStream* Open(const char* file, const char* mode) override;
  void Close(Assimp::IOStream* file) override;

  const std::vector<std::string>& entries() const { return entries_; }
  // A stream of this archive is gone, however it was deleted.
  void forget(Assimp::IOStream* stream);

 private:
  ZipIOSystem(const uint8_t* data, size_t size, std::vector<std::string> entries)
      : data_(data), size_(size), entries_(std::move(entries)) {}
  const std::string* find(const char* file) const;

  const uint8_t* data_;
  size_t size_;
  std::vector<std::string> entries_;
  std::vector<Assimp::IOStream*> open_;
};

}  // namespace ReZAX
