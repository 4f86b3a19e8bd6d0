#pragma once
// Reader for compound files (the structured-storage format of the host's table files).
// It validates everything it follows: header fields, every sector index, every chain (no loop, no
// sector shared by two chains, long enough for its stream), the DIFAT chain, and the directory
// tree (no cycle, bounded depth). A damaged file is refused with an error, never followed.
// The structure (header, FAT, directory, mini FAT) is checked at open; a stream's own chain when
// the stream is read, so opening a large file costs one pass over its FAT, not over its data.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform_file_system.h"

namespace table {

enum class CfbError : int {
  None = 0,
  OpenFailed,        // the file could not be opened
  ReadFailed,        // a read inside the file failed
  NotCompoundFile,   // too short or wrong signature
  BadHeader,         // version, byte order, sector shifts or counts are not valid
  SectorOutOfRange,  // a sector index points beyond the file (or mini stream)
  ChainLoop,         // a FAT or mini FAT chain visits a sector twice
  ChainCrossing,     // two chains share a sector
  ChainTooShort,     // a chain ends before its stream's size
  DifatOverrun,      // the DIFAT chain is longer than declared, loops, or lacks entries
  DirectoryInvalid,  // bad root entry, unused entry in the tree, too many entries
  DirectoryCycle,    // the directory tree reaches an entry twice
  DirectoryTooDeep,  // the directory tree exceeds the depth limit
  SizeTooLarge,      // a size exceeds the file, the format or the caller's cap
  NotFound,          // no entry of that path
  WrongType,         // a stream where a storage is expected or the reverse
  OutOfMemory,
};

const char* cfbErrorText(CfbError e);

// Where the compound file's bytes come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t size() const = 0;
  // Exactly len bytes at offset, or false.
  virtual bool readAt(uint64_t offset, void* dst, size_t len) = 0;
};

class MemorySource final : public ByteSource {
 public:
  MemorySource(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  uint64_t size() const override { return size_; }
  bool readAt(uint64_t offset, void* dst, size_t len) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

class FileSource final : public ByteSource {
 public:
  bool open(const char* path) { return file_.open(path); }
  uint64_t size() const override { return file_.size(); }
  bool readAt(uint64_t offset, void* dst, size_t len) override { return file_.readAt(offset, dst, len); }

 private:
  platform::FileReader file_;
};

// Limits that keep a hostile file from exhausting the process.
inline constexpr uint32_t kCfbMaxDirectoryEntries = 1u << 18;
inline constexpr uint32_t kCfbMaxTreeDepth = 4096;    // sibling tree depth
inline constexpr uint32_t kCfbMaxStorageDepth = 64;   // storages inside storages
inline constexpr uint64_t kCfbMaxStreamBytes = 512ull << 20;
// The FAT in memory: enough for 8 GiB of 512-byte sectors or 64 GiB of 4096-byte sectors.
inline constexpr uint64_t kCfbMaxFatBytes = 64ull << 20;

class CompoundFile {
 public:
  CompoundFile() = default;
  CompoundFile(const CompoundFile&) = delete;
  CompoundFile& operator=(const CompoundFile&) = delete;

  CfbError open(const char* path);
  CfbError open(std::unique_ptr<ByteSource> source);
  void close();
  bool isOpen() const { return source_ != nullptr; }

  // Paths are names separated by '/' ("/Future Pinball/Table Data"); names compare without
  // regard to ASCII letter case, as the format orders them.
  CfbError readStream(std::string_view path, std::vector<uint8_t>& out,
                      uint64_t maxBytes = kCfbMaxStreamBytes) const;
  CfbError streamSize(std::string_view path, uint64_t& size) const;
  // Names of the children of a storage ("/" or "" is the root), in the directory's order.
  CfbError listStorage(std::string_view path, std::vector<std::string>& names) const;

  uint16_t majorVersion() const { return major_; }
  uint32_t sectorSize() const { return sectorSize_; }

 private:
  struct Entry {
    std::string name;  // UTF-8
    uint8_t type = 0;  // 0 unused, 1 storage, 2 stream, 5 root
    uint32_t left = 0, right = 0, child = 0;
    uint32_t start = 0;
    uint64_t size = 0;
    std::vector<uint32_t> children;  // storages: in-order list of child SIDs
  };

  CfbError openImpl();
  CfbError readHeader(uint8_t* header);
  CfbError loadFat(const uint8_t* header);
  static CfbError markLinks(const std::vector<uint32_t>& table, uint32_t limit, std::vector<uint8_t>& marks);
  CfbError markStart(uint32_t start, bool mini);
  CfbError followChain(uint32_t start, bool mini, uint64_t bytes, std::vector<uint32_t>& chain) const;
  CfbError loadDirectory(uint32_t start);
  CfbError buildTree();
  CfbError findEntry(std::string_view path, uint32_t& sid) const;
  CfbError readSectors(const std::vector<uint32_t>& chain, uint64_t bytes, uint8_t* dst) const;
  CfbError readMini(uint32_t start, uint64_t bytes, uint8_t* dst) const;

  std::unique_ptr<ByteSource> source_;
  uint16_t major_ = 0;
  uint32_t sectorShift_ = 9;
  uint32_t sectorSize_ = 512;
  uint32_t sectorCount_ = 0;       // sectors that start inside the file and have a FAT entry
  uint32_t miniSectorCount_ = 0;   // mini sectors inside the mini stream with a mini FAT entry
  uint32_t miniCutoff_ = 4096;
  std::vector<uint32_t> fat_;
  std::vector<uint32_t> miniFat_;
  std::vector<uint32_t> miniStreamChain_;  // regular sectors holding the mini stream
  std::vector<uint8_t> marks_, miniMarks_;  // per sector: linked to, chain start, FAT/DIFAT
  std::vector<uint8_t> reachable_;           // entries reached from the root
  std::vector<Entry> dir_;
};

}  // namespace table
