/*
 * Gives Assimp file access to a zip archive held in memory. open lists the archive's entries, and
 * Open finds a name by normalised comparison, inflates that entry into a fresh buffer and hands it
 * out as a ZipStream. Each stream is recorded in open_ and removes itself from it in its
 * destructor, whether Close, an importer or the archive deletes it. The archive's destructor
 * deletes whichever streams remain.
 */
#include "renderingengine/re_zip_io.h"

#include <assimp/MemoryIOWrapper.h>

#include <cstring>

#include "renderingengine/rezax.h"
#include "table/table_archive.h"

namespace ReZAX {
namespace {

// Example: ".\Tex\A.PNG" becomes "tex/a.png".
std::string normalised(const char* name) {
  std::string s(name);
  for (char& c : s) {
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  while (s.compare(0, 2, "./") == 0) s.erase(0, 2);
  while (!s.empty() && s[0] == '/') s.erase(0, 1);
  return s;
}

// A stream that tells its archive when it is deleted: importers delete some streams themselves
// and leave others behind.
class ZipStream final : public Assimp::MemoryIOStream {
 public:
  ZipStream(const uint8_t* bytes, size_t size, ZipIOSystem* owner)
      : Assimp::MemoryIOStream(bytes, size, true), owner_(owner) {}
  ~ZipStream() override { owner_->forget(this); }

 private:
  ZipIOSystem* owner_;
};

}  // namespace

ZipIOSystem* ZipIOSystem::open(const void* data, size_t size) {
  std::vector<std::string> names;
  if (!table::archiveList(static_cast<const uint8_t*>(data), size, names) || names.empty()) return nullptr;
  return new ZipIOSystem(static_cast<const uint8_t*>(data), size, std::move(names));
}

const std::string* ZipIOSystem::find(const char* file) const {
  if (file == nullptr) return nullptr;
  const std::string want = normalised(file);
  for (const std::string& e : entries_)
    if (normalised(e.c_str()) == want) return &e;
  return nullptr;
}

bool ZipIOSystem::Exists(const char* file) const { return find(file) != nullptr; }

Assimp::IOStream* ZipIOSystem::Open(const char* file, const char* mode) {
  try {
    if (mode == nullptr || mode[0] != 'r') return nullptr;  // the archive is read only
    const std::string* entry = find(file);
    if (entry == nullptr) return nullptr;
    std::vector<uint8_t> bytes;
    if (table::archiveExtract(data_, size_, entry->c_str(), bytes) != table::ArchiveError::None) return nullptr;
    // Reserving first means push_back cannot throw once the stream exists. The buffer is one byte
    // longer so an empty entry still gets an allocation, and the stream, made as its owner, frees
    // it.
    open_.reserve(open_.size() + 1);
    auto* copy = new uint8_t[bytes.size() + 1];
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());  // an empty entry has no data
    Assimp::IOStream* stream = new ZipStream(copy, bytes.size(), this);
    open_.push_back(stream);
    return stream;
  } catch (...) {
    return nullptr;
  }
}

void ZipIOSystem::Close(Assimp::IOStream* file) { delete file; }

void ZipIOSystem::forget(Assimp::IOStream* stream) {
  for (auto it = open_.begin(); it != open_.end(); ++it)
    if (*it == stream) {
      open_.erase(it);
      return;
    }
}

ZipIOSystem::~ZipIOSystem() {
  while (!open_.empty()) delete open_.back();  // each deletion forgets itself
}

namespace Tools {
Assimp::IOSystem* GetZipHandler(const void* data, size_t size, const char* mode) {
  try {
    // Only read modes are accepted, and any exception from listing the archive becomes a null
    // result.
    if (data == nullptr || mode == nullptr || mode[0] != 'r') return nullptr;
    return ZipIOSystem::open(data, size);
  } catch (...) {
    return nullptr;
  }
}
void DeleteZipHandler(Assimp::IOSystem* handler) { delete handler; }
}  // namespace Tools

}  // namespace ReZAX
