#include "table/table_cfb.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace table {
namespace {

constexpr uint32_t kMaxRegSect = 0xFFFFFFFAu;
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kFreeSect = 0xFFFFFFFFu;
constexpr uint32_t kNoStream = 0xFFFFFFFFu;
constexpr uint8_t kMarkLinked = 1;    // another sector's next is this one
constexpr uint8_t kMarkStart = 2;     // first sector of a chain
constexpr uint8_t kMarkReserved = 4;  // FAT or DIFAT sector
constexpr uint32_t kMiniShift = 6;
constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

uint16_t rd16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t rd32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t rd64(const uint8_t* p) { return rd32(p) | (static_cast<uint64_t>(rd32(p + 4)) << 32); }

void appendUtf8(std::string& s, uint32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  return true;
}

}  // namespace

const char* cfbErrorText(CfbError e) {
  switch (e) {
    case CfbError::None: return "no error";
    case CfbError::OpenFailed: return "cannot open file";
    case CfbError::ReadFailed: return "read failed";
    case CfbError::NotCompoundFile: return "not a compound file";
    case CfbError::BadHeader: return "invalid header";
    case CfbError::SectorOutOfRange: return "sector index beyond the file";
    case CfbError::ChainLoop: return "sector chain loops";
    case CfbError::ChainCrossing: return "sector chains cross";
    case CfbError::ChainTooShort: return "sector chain shorter than its stream";
    case CfbError::DifatOverrun: return "DIFAT chain runs on";
    case CfbError::DirectoryInvalid: return "invalid directory";
    case CfbError::DirectoryCycle: return "directory tree has a cycle";
    case CfbError::DirectoryTooDeep: return "directory tree too deep";
    case CfbError::SizeTooLarge: return "size too large";
    case CfbError::NotFound: return "not found";
    case CfbError::WrongType: return "wrong entry type";
    case CfbError::OutOfMemory: return "out of memory";
  }
  return "unknown error";
}

bool MemorySource::readAt(uint64_t offset, void* dst, size_t len) {
  if (offset > size_ || len > size_ - offset) return false;
  if (len) std::memcpy(dst, data_ + offset, len);
  return true;
}

CfbError CompoundFile::open(const char* path) {
  close();
  auto src = std::make_unique<FileSource>();
  if (!src->open(path)) return CfbError::OpenFailed;
  return open(std::move(src));
}

CfbError CompoundFile::open(std::unique_ptr<ByteSource> source) {
  close();
  if (!source) return CfbError::OpenFailed;
  source_ = std::move(source);
  CfbError e;
  try {
    e = openImpl();
  } catch (const std::bad_alloc&) {
    e = CfbError::OutOfMemory;
  } catch (const std::length_error&) {  // a buffer larger than the address space
    e = CfbError::OutOfMemory;
  }
  reachable_ = {};
  if (e != CfbError::None) close();
  return e;
}

void CompoundFile::close() {
  source_.reset();
  fat_ = {};
  miniFat_ = {};
  miniStreamChain_ = {};
  marks_ = {};
  miniMarks_ = {};
  reachable_ = {};
  dir_ = {};
  major_ = 0;
  sectorCount_ = miniSectorCount_ = 0;
}

CfbError CompoundFile::readHeader(uint8_t* h) {
  if (source_->size() < 512) return CfbError::NotCompoundFile;
  if (!source_->readAt(0, h, 512)) return CfbError::ReadFailed;
  if (std::memcmp(h, kSignature, 8) != 0) return CfbError::NotCompoundFile;
  major_ = rd16(h + 26);
  uint16_t bom = rd16(h + 28);
  uint16_t shift = rd16(h + 30);
  uint16_t miniShift = rd16(h + 32);
  if (bom != 0xFFFE) return CfbError::BadHeader;
  if (!((major_ == 3 && shift == 9) || (major_ == 4 && shift == 12))) return CfbError::BadHeader;
  if (miniShift != kMiniShift) return CfbError::BadHeader;
  miniCutoff_ = rd32(h + 56);
  if (miniCutoff_ != 4096) return CfbError::BadHeader;
  sectorShift_ = shift;
  sectorSize_ = 1u << shift;
  uint64_t fileSize = source_->size();
  // Sector n starts at (n + 1) * sectorSize; a short last sector is read as zero-padded.
  uint64_t count = fileSize > sectorSize_ ? (fileSize - 1) >> shift : 0;
  sectorCount_ = static_cast<uint32_t>(count > kMaxRegSect ? kMaxRegSect : count);
  return CfbError::None;
}

CfbError CompoundFile::loadFat(const uint8_t* h) {
  const uint32_t perSector = sectorSize_ / 4;
  const uint32_t numFat = rd32(h + 44);
  const uint32_t numDifat = rd32(h + 72);
  uint32_t difatSect = rd32(h + 68);
  if (numFat > sectorCount_ || numDifat > sectorCount_) return CfbError::BadHeader;
  // Every size below is counted in 64 bits: in the 32-bit module numFat * perSector wraps for a
  // file of 16 GiB, and the FAT would be read into a buffer a fraction of its size.
  const uint64_t fatEntries = static_cast<uint64_t>(numFat) * perSector;
  static_assert(kCfbMaxFatBytes <= SIZE_MAX, "the FAT's cap must be addressable");
  if (fatEntries * 4 > kCfbMaxFatBytes) return CfbError::SizeTooLarge;
  // Sectors the FAT does not describe belong to no chain (a longer file has trailing bytes): the
  // per-sector tables below follow the FAT, not the file's length.
  if (sectorCount_ > fatEntries) sectorCount_ = static_cast<uint32_t>(fatEntries);

  std::vector<uint32_t> fatSectors;
  fatSectors.reserve(numFat);
  for (uint32_t i = 0; i < 109 && fatSectors.size() < numFat; ++i) fatSectors.push_back(rd32(h + 76 + 4 * i));

  std::vector<uint8_t> buf(sectorSize_);
  std::vector<uint8_t> seen;
  std::vector<uint32_t> difatSectors;
  uint32_t difatRead = 0;
  while (fatSectors.size() < numFat) {
    if (difatSect == kEndOfChain || difatSect == kFreeSect || difatRead >= numDifat)
      return CfbError::DifatOverrun;  // more FAT sectors declared than the DIFAT lists
    if (difatSect >= sectorCount_) return CfbError::SectorOutOfRange;
    if (seen.empty()) seen.assign(sectorCount_, 0);
    if (seen[difatSect]) return CfbError::DifatOverrun;
    seen[difatSect] = 1;
    uint64_t off = (static_cast<uint64_t>(difatSect) + 1) << sectorShift_;
    std::memset(buf.data(), 0xFF, sectorSize_);
    if (!source_->readAt(off, buf.data(), static_cast<size_t>(std::min<uint64_t>(sectorSize_, source_->size() - off))))
      return CfbError::ReadFailed;
    difatSectors.push_back(difatSect);
    for (uint32_t i = 0; i + 1 < perSector && fatSectors.size() < numFat; ++i)
      fatSectors.push_back(rd32(buf.data() + 4 * i));
    difatSect = rd32(buf.data() + 4 * (perSector - 1));
    ++difatRead;
  }

  // The FAT itself: numFat sectors, each a regular sector of the file, none listed twice.
  fat_.assign(static_cast<size_t>(fatEntries), kFreeSect);
  std::vector<uint8_t> used(sectorCount_, 0);
  for (uint32_t i = 0; i < numFat; ++i) {
    uint32_t s = fatSectors[i];
    if (s >= sectorCount_) return CfbError::SectorOutOfRange;
    if (used[s]) return CfbError::ChainCrossing;
    used[s] = 1;
    uint64_t off = (static_cast<uint64_t>(s) + 1) << sectorShift_;
    size_t n = static_cast<size_t>(std::min<uint64_t>(sectorSize_, source_->size() - off));
    std::memset(buf.data(), 0xFF, sectorSize_);
    if (!source_->readAt(off, buf.data(), n)) return CfbError::ReadFailed;
    for (uint32_t k = 0; k < perSector; ++k) fat_[static_cast<size_t>(i) * perSector + k] = rd32(buf.data() + 4 * k);
  }
  // FAT and DIFAT sectors belong to no stream: a chain entering them crosses them.
  marks_.assign(sectorCount_, 0);
  for (uint32_t s : fatSectors) marks_[s] |= kMarkReserved;
  for (uint32_t s : difatSectors) {
    if (marks_[s] & kMarkReserved) return CfbError::ChainCrossing;
    marks_[s] |= kMarkReserved;
  }
  return markLinks(fat_, sectorCount_, marks_);
}

// One pass over a FAT: every sector may be the next of at most one other sector; two chains
// that merge are refused here, whether or not they are ever read.
CfbError CompoundFile::markLinks(const std::vector<uint32_t>& table, uint32_t limit, std::vector<uint8_t>& marks) {
  uint32_t n = static_cast<uint32_t>(std::min<size_t>(table.size(), limit));
  for (uint32_t s = 0; s < n; ++s) {
    uint32_t next = table[s];
    if (next >= limit) continue;  // end of chain, free, special or out of range (checked when followed)
    if (marks[next] & kMarkLinked) return CfbError::ChainCrossing;
    marks[next] |= kMarkLinked;
  }
  return CfbError::None;
}

// Follows a chain. It must not run into a FAT or DIFAT sector, nor into the first sector of
// another chain, nor back to its own start (a loop); a start that another sector links to is the
// middle of some other chain. With no merges (checked at open) these catch every loop and every
// crossing. The chain must hold at least bytes.
CfbError CompoundFile::followChain(uint32_t start, bool mini, uint64_t bytes, std::vector<uint32_t>& chain) const {
  const std::vector<uint32_t>& table = mini ? miniFat_ : fat_;
  const std::vector<uint8_t>& marks = mini ? miniMarks_ : marks_;
  const uint32_t limit = mini ? miniSectorCount_ : sectorCount_;
  const uint32_t shift = mini ? kMiniShift : sectorShift_;
  chain.clear();
  uint64_t have = 0;
  uint32_t s = start;
  while (s != kEndOfChain) {
    if (s >= limit || s >= table.size() || s >= marks.size()) return CfbError::SectorOutOfRange;
    if (!chain.empty() && s == start) return CfbError::ChainLoop;
    if (marks[s] & kMarkReserved) return CfbError::ChainCrossing;
    if (!chain.empty() && (marks[s] & kMarkStart)) return CfbError::ChainCrossing;
    if (chain.size() >= limit) return CfbError::ChainLoop;
    chain.push_back(s);
    have += 1ull << shift;
    s = table[s];
  }
  if (!chain.empty() && (marks[start] & kMarkLinked)) return CfbError::ChainCrossing;
  if (have < bytes) return CfbError::ChainTooShort;
  return CfbError::None;
}

CfbError CompoundFile::markStart(uint32_t start, bool mini) {
  std::vector<uint8_t>& marks = mini ? miniMarks_ : marks_;
  if (start >= marks.size()) return CfbError::None;  // reported when followed
  if (marks[start] & kMarkStart) return CfbError::ChainCrossing;  // two chains, one first sector
  marks[start] |= kMarkStart;
  return CfbError::None;
}

CfbError CompoundFile::loadDirectory(uint32_t start) {
  std::vector<uint32_t> chain;
  CfbError e = markStart(start, false);
  if (e == CfbError::None) e = followChain(start, false, 0, chain);
  if (e != CfbError::None) return e;
  if (chain.empty()) return CfbError::DirectoryInvalid;
  const uint32_t perSector = sectorSize_ / 128;
  uint64_t entries = static_cast<uint64_t>(chain.size()) * perSector;
  if (entries > kCfbMaxDirectoryEntries) return CfbError::DirectoryInvalid;
  dir_.resize(static_cast<size_t>(entries));
  std::vector<uint8_t> buf(static_cast<size_t>(entries * 128), 0);
  e = readSectors(chain, buf.size(), buf.data());
  if (e != CfbError::None) return e;
  for (size_t i = 0; i < dir_.size(); ++i) {
    const uint8_t* p = buf.data() + i * 128;
    Entry& d = dir_[i];
    d.type = p[66];
    if (d.type != 1 && d.type != 2 && d.type != 5) d.type = 0;
    uint32_t nameBytes = rd16(p + 64);
    if (nameBytes > 64) nameBytes = 64;
    for (uint32_t k = 0; k + 1 < nameBytes; k += 2) {
      uint16_t c = rd16(p + k);
      if (c == 0) break;
      appendUtf8(d.name, c);
    }
    d.left = rd32(p + 68);
    d.right = rd32(p + 72);
    d.child = rd32(p + 76);
    d.start = rd32(p + 116);
    d.size = rd64(p + 120);
    if (major_ == 3) d.size &= 0xFFFFFFFFull;  // version 3 writers may leave garbage above
  }
  if (dir_[0].type != 5) return CfbError::DirectoryInvalid;
  return CfbError::None;
}

// Visits every entry reachable from the root once: children trees through left/right siblings,
// storages through their child. Builds each storage's ordered child list.
CfbError CompoundFile::buildTree() {
  std::vector<uint8_t>& visited = reachable_;
  visited.assign(dir_.size(), 0);
  visited[0] = 1;
  struct Frame {
    uint32_t sid;
    uint32_t depth;
    bool expanded;
  };
  struct Storage {
    uint32_t sid;
    uint32_t level;
  };
  std::vector<Storage> storages{{0, 0}};
  std::vector<Frame> stack;
  while (!storages.empty()) {
    Storage st = storages.back();
    storages.pop_back();
    if (st.level >= kCfbMaxStorageDepth) return CfbError::DirectoryTooDeep;
    uint32_t root = dir_[st.sid].child;
    std::vector<uint32_t> order;
    stack.clear();
    if (root != kNoStream) stack.push_back({root, 1, false});
    // In-order walk with an explicit stack: no recursion however the file is shaped.
    while (!stack.empty()) {
      Frame f = stack.back();
      stack.pop_back();
      if (f.expanded) {
        order.push_back(f.sid);
        continue;
      }
      if (f.sid >= dir_.size()) return CfbError::DirectoryInvalid;
      if (f.depth > kCfbMaxTreeDepth) return CfbError::DirectoryTooDeep;
      if (visited[f.sid]) return CfbError::DirectoryCycle;
      visited[f.sid] = 1;
      const Entry& d = dir_[f.sid];
      if (d.type == 0 || d.type == 5) return CfbError::DirectoryInvalid;
      if (d.right != kNoStream) stack.push_back({d.right, f.depth + 1, false});
      stack.push_back({f.sid, f.depth, true});
      if (d.left != kNoStream) stack.push_back({d.left, f.depth + 1, false});
    }
    for (uint32_t sid : order)
      if (dir_[sid].type == 1) storages.push_back({sid, st.level + 1});
    dir_[st.sid].children = std::move(order);
  }
  return CfbError::None;
}

CfbError CompoundFile::openImpl() {
  uint8_t h[512];
  CfbError e = readHeader(h);
  if (e != CfbError::None) return e;
  e = loadFat(h);
  if (e != CfbError::None) return e;
  e = loadDirectory(rd32(h + 48));
  if (e != CfbError::None) return e;
  e = buildTree();
  if (e != CfbError::None) return e;

  // First sectors of every chain, so that a chain running into another one is caught.
  Entry& root = dir_[0];
  uint64_t fileSize = source_->size();
  uint32_t miniFatStart = rd32(h + 60);
  bool hasMiniFat = miniFatStart != kEndOfChain && miniFatStart != kFreeSect;
  if (hasMiniFat && (e = markStart(miniFatStart, false)) != CfbError::None) return e;
  if (root.size > 0 && (e = markStart(root.start, false)) != CfbError::None) return e;
  for (uint32_t sid = 1; sid < dir_.size(); ++sid) {
    const Entry& d = dir_[sid];
    if (d.type != 2 || !reachable_[sid] || d.size == 0 || d.size < miniCutoff_) continue;
    if ((e = markStart(d.start, false)) != CfbError::None) return e;
  }

  // Mini stream: the root entry's data, in regular sectors.
  if (root.size > fileSize) return CfbError::SizeTooLarge;
  if (root.size > 0 && (e = followChain(root.start, false, root.size, miniStreamChain_)) != CfbError::None) return e;

  // Mini FAT: a regular chain, read whole (bounded by the file size).
  std::vector<uint32_t> chain;
  if (hasMiniFat && (e = followChain(miniFatStart, false, 0, chain)) != CfbError::None) return e;
  // Four bytes per mini sector; a mini stream is below 4 GiB of 64-byte sectors.
  const uint64_t miniFatBytes = static_cast<uint64_t>(chain.size()) << sectorShift_;
  if (miniFatBytes > (64ull << 20)) return CfbError::SizeTooLarge;
  if (!chain.empty()) {
    std::vector<uint8_t> buf(static_cast<size_t>(miniFatBytes), 0);
    e = readSectors(chain, buf.size(), buf.data());
    if (e != CfbError::None) return e;
    miniFat_.resize(buf.size() / 4);
    for (size_t i = 0; i < miniFat_.size(); ++i) miniFat_[i] = rd32(buf.data() + 4 * i);
  }
  // Mini sectors of the mini stream that the mini FAT describes: like the FAT's sectors, the
  // count follows the table, not a size field of the file.
  const uint64_t miniSectors = (root.size >> kMiniShift) + ((root.size & 63) != 0);
  miniSectorCount_ = static_cast<uint32_t>(std::min<uint64_t>(miniSectors, miniFat_.size()));
  miniMarks_.assign(miniSectorCount_, 0);
  if ((e = markLinks(miniFat_, miniSectorCount_, miniMarks_)) != CfbError::None) return e;
  for (uint32_t sid = 1; sid < dir_.size(); ++sid) {
    const Entry& d = dir_[sid];
    if (d.type != 2 || !reachable_[sid] || d.size == 0 || d.size >= miniCutoff_) continue;
    if ((e = markStart(d.start, true)) != CfbError::None) return e;
  }
  // Stream chains are followed, and checked, when a stream is read.
  return CfbError::None;
}

CfbError CompoundFile::readSectors(const std::vector<uint32_t>& chain, uint64_t bytes, uint8_t* dst) const {
  uint64_t done = 0;
  size_t i = 0;
  const uint64_t fileSize = source_->size();
  while (done < bytes && i < chain.size()) {
    // Read runs of consecutive sectors in one call.
    size_t j = i + 1;
    while (j < chain.size() && chain[j] == chain[j - 1] + 1 &&
           (static_cast<uint64_t>(j - i) << sectorShift_) < bytes - done)
      ++j;
    uint64_t off = (static_cast<uint64_t>(chain[i]) + 1) << sectorShift_;
    uint64_t want = std::min<uint64_t>(static_cast<uint64_t>(j - i) << sectorShift_, bytes - done);
    uint64_t avail = off < fileSize ? fileSize - off : 0;
    uint64_t n = std::min(want, avail);
    if (n && !source_->readAt(off, dst + done, static_cast<size_t>(n))) return CfbError::ReadFailed;
    if (n < want) std::memset(dst + done + n, 0, static_cast<size_t>(want - n));
    done += want;
    i = j;
  }
  return done >= bytes ? CfbError::None : CfbError::ChainTooShort;
}

CfbError CompoundFile::readMini(uint32_t start, uint64_t bytes, uint8_t* dst) const {
  std::vector<uint32_t> chain;
  CfbError e = followChain(start, true, bytes, chain);
  if (e != CfbError::None) return e;
  uint64_t done = 0;
  for (uint32_t m : chain) {
    if (done >= bytes) break;
    uint64_t pos = static_cast<uint64_t>(m) << kMiniShift;  // offset inside the mini stream
    uint64_t sect = pos >> sectorShift_;
    if (sect >= miniStreamChain_.size()) return CfbError::SectorOutOfRange;
    uint64_t off = ((static_cast<uint64_t>(miniStreamChain_[sect]) + 1) << sectorShift_) +
                   (pos & (sectorSize_ - 1));
    uint64_t want = std::min<uint64_t>(64, bytes - done);
    uint64_t avail = off < source_->size() ? source_->size() - off : 0;
    uint64_t n = std::min(want, avail);
    if (n && !source_->readAt(off, dst + done, static_cast<size_t>(n))) return CfbError::ReadFailed;
    if (n < want) std::memset(dst + done + n, 0, static_cast<size_t>(want - n));
    done += want;
  }
  return done >= bytes ? CfbError::None : CfbError::ChainTooShort;
}

CfbError CompoundFile::findEntry(std::string_view path, uint32_t& sid) const {
  if (!source_) return CfbError::OpenFailed;
  sid = 0;
  size_t pos = 0;
  while (pos < path.size()) {
    if (path[pos] == '/') {
      ++pos;
      continue;
    }
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view name = path.substr(pos, end - pos);
    const Entry& cur = dir_[sid];
    if (cur.type != 1 && cur.type != 5) return CfbError::WrongType;
    uint32_t found = kNoStream;
    for (uint32_t c : cur.children)
      if (sameName(dir_[c].name, name)) {
        found = c;
        break;
      }
    if (found == kNoStream) return CfbError::NotFound;
    sid = found;
    pos = end;
  }
  return CfbError::None;
}

CfbError CompoundFile::streamSize(std::string_view path, uint64_t& size) const {
  uint32_t sid;
  CfbError e = findEntry(path, sid);
  if (e != CfbError::None) return e;
  if (dir_[sid].type != 2) return CfbError::WrongType;
  size = dir_[sid].size;
  return CfbError::None;
}

CfbError CompoundFile::readStream(std::string_view path, std::vector<uint8_t>& out, uint64_t maxBytes) const {
  out.clear();
  uint32_t sid;
  CfbError e = findEntry(path, sid);
  if (e != CfbError::None) return e;
  const Entry& d = dir_[sid];
  if (d.type != 2) return CfbError::WrongType;
  if (d.size > maxBytes || d.size > SIZE_MAX || d.size > source_->size()) return CfbError::SizeTooLarge;
  if (d.size == 0) return CfbError::None;
  try {
    out.resize(static_cast<size_t>(d.size));
    if (d.size < miniCutoff_) {
      e = readMini(d.start, d.size, out.data());
    } else {
      std::vector<uint32_t> chain;
      e = followChain(d.start, false, d.size, chain);
      if (e == CfbError::None) e = readSectors(chain, d.size, out.data());
    }
  } catch (const std::bad_alloc&) {
    e = CfbError::OutOfMemory;
  }
  if (e != CfbError::None) out = {};
  return e;
}

CfbError CompoundFile::listStorage(std::string_view path, std::vector<std::string>& names) const {
  names.clear();
  uint32_t sid;
  CfbError e = findEntry(path, sid);
  if (e != CfbError::None) return e;
  const Entry& d = dir_[sid];
  if (d.type != 1 && d.type != 5) return CfbError::WrongType;
  try {
    names.reserve(d.children.size());
    for (uint32_t c : d.children) names.push_back(dir_[c].name);
  } catch (const std::bad_alloc&) {
    names.clear();
    return CfbError::OutOfMemory;
  }
  return CfbError::None;
}

}  // namespace table
