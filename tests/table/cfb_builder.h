/*
 * Builder gathers a tree of storages and streams in nodes, and build() turns it into one byte
 * vector. It numbers entries depth-first and packs streams under 4096 bytes into 64-byte mini
 * sectors. It then sizes every region, chains them all through a single FAT and writes the header,
 * tables, data and directory. As it goes it stores each placement in public fields (sid,
 * startSector, fatStart, dirStart, miniFatStart), and the offset helpers turn those into byte
 * positions. The fields and helpers mean something only after build(), and each call to build()
 * recomputes them. record and i32 separately frame tagged table records.
 */
#pragma once
// Byte-level compound-file writer for tests, benchmarks and fuzz seeds. It lays a file out in a
// fixed order (FAT, directory, mini FAT, mini stream, regular streams) and remembers where each
// part went, so a test can damage exactly one structure.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cfbtest {

// Writes v least significant byte first into bytes at and at + 1. The vector must already hold
// them, since nothing is appended.
inline void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// The low word goes first, so the eight bytes stay little-endian.
inline void put64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
  put32(b, at, static_cast<uint32_t>(v));
  put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}
// The top byte is widened to uint32_t before its shift by 24. The lower three bytes promote to int
// and fit without reaching the sign bit.
inline uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// These are the standard compound-file markers. kFree and kNone share the all-ones value: one
// marks a FAT slot, the other an empty directory link.
constexpr uint32_t kEnd = 0xFFFFFFFEu, kFree = 0xFFFFFFFFu, kFatSect = 0xFFFFFFFDu, kNone = 0xFFFFFFFFu;

// One directory entry before layout. build() ignores data for storages, and children keep their
// insertion order until tree() sorts a copy.
struct Node {
  std::string name;
  bool storage = false;
  std::vector<uint8_t> data;
  std::vector<int> children;  // indices into Builder::nodes
};

class Builder {
 public:
  // Version 4 uses 4096-byte sectors (shift 12), any other version 512-byte ones (shift 9). The
  // root is always node 0.
  explicit Builder(int version = 3) : version_(version), shift_(version == 4 ? 12 : 9) {
    nodes.push_back(Node{"Root Entry", true, {}, {}});
  }

  // Adds a storage or stream under parent (0 = root); returns its node index.
  int storage(int parent, const std::string& name) { return add(parent, name, true, {}); }
  // A stream with empty data gets no sectors: its start stays kEnd and its size is 0.
  int stream(int parent, const std::string& name, std::vector<uint8_t> data) {
    return add(parent, name, false, std::move(data));
  }
  // Sibling trees as right-leaning lists instead of balanced trees.
  bool degenerateTrees = false;

  // Public so a test can inspect or edit nodes before build(). Index 0 is the root.
  std::vector<Node> nodes;

  // Filled by build(): where things went.
  uint32_t sectorSize() const { return 1u << shift_; }
  // Filled by build() from the depth-first order. The root is 0, and the damage fixture's nodes
  // get sids equal to their indices.
  std::vector<uint32_t> sid;          // node index -> directory entry number
  std::vector<uint32_t> startSector;  // node index -> first (mini) sector
  uint32_t fatStart = 0, fatCount = 0, dirStart = 0, miniFatStart = kEnd, miniStreamStart = kEnd;
  uint32_t sectorCount = 0;

  // The header takes the first sector-sized slot, so sector s starts one slot later. In version 3
  // sector 0 is at 512 and sector 2 at 1536. In version 4 the 512-byte header is zero-padded to
  // 4096.
  size_t sectorOffset(uint32_t s) const { return (static_cast<size_t>(s) + 1) << shift_; }
  // Four 128-byte entries fit a 512-byte sector. In version 3, entry 5 lands in sector dirStart +
  // 1 at byte 128. The arithmetic holds only because chain() gives the directory consecutive
  // sectors.
  size_t dirEntryOffset(uint32_t entry) const {
    uint32_t perSector = sectorSize() / 128;
    return sectorOffset(dirStart + entry / perSector) + (entry % perSector) * 128;  // directory is contiguous
  }
  // Same arithmetic with 4-byte links: 128 per version-3 sector, so entry 130 is the third slot of
  // FAT sector fatStart + 1.
  size_t fatEntryOffset(uint32_t s) const {
    uint32_t per = sectorSize() / 4;
    return sectorOffset(fatStart + s / per) + (s % per) * 4;
  }
  // A linear offset is enough for any m, because the mini FAT's sectors are allocated
  // consecutively.
  size_t miniFatEntryOffset(uint32_t m) const { return sectorOffset(miniFatStart) + m * 4; }

  // Order matters. Sids come first, then the mini stream, then sector counts, the FAT and the
  // allocation, and only then the bytes. Directory links are written last, once every entry has a
  // sid.
  std::vector<uint8_t> build() {
    const uint32_t ss = sectorSize();
    // Directory entry numbers: depth-first order.
    sid.assign(nodes.size(), 0);
    std::vector<int> order;
    collect(0, order);
    // Entry numbers follow the preorder, so a parent's sid is always below its children's.
    for (size_t i = 0; i < order.size(); ++i) sid[order[i]] = static_cast<uint32_t>(i);
    const uint32_t entries = static_cast<uint32_t>(order.size());

    // Mini stream content and mini FAT.
    std::vector<uint8_t> mini;
    std::vector<uint32_t> miniFat;
    startSector.assign(nodes.size(), kEnd);
    std::vector<int> big;
    for (int n : order) {
      Node& nd = nodes[n];
      // Storages and empty streams take no sectors.
      if (nd.storage || nd.data.empty()) continue;
      // 4096 matches the cutoff written at header offset 56, so a stream of exactly 4096 bytes
      // goes to regular sectors.
      if (nd.data.size() >= 4096) {
        big.push_back(n);
        continue;
      }
      // mini is kept a multiple of 64 by the resize below, so first is exact. A 100-byte stream
      // takes count 2, mini FAT links first+1 then kEnd, and mini grows by 128.
      uint32_t first = static_cast<uint32_t>(mini.size() / 64);
      uint32_t count = static_cast<uint32_t>((nd.data.size() + 63) / 64);
      startSector[n] = first;
      for (uint32_t i = 0; i < count; ++i) miniFat.push_back(i + 1 < count ? first + i + 1 : kEnd);
      mini.insert(mini.end(), nd.data.begin(), nd.data.end());
      mini.resize(static_cast<size_t>(first + count) * 64, 0);
    }

    // Rounds up to whole sectors: secs(0) is 0 and secs(513) is 2 in version 3.
    auto secs = [&](size_t bytes) { return static_cast<uint32_t>((bytes + ss - 1) / ss); };
    uint32_t dirSecs = secs(static_cast<size_t>(entries) * 128);
    uint32_t miniFatSecs = secs(miniFat.size() * 4);
    uint32_t miniSecs = secs(mini.size());
    uint32_t bigSecs = 0;
    for (int n : big) bigSecs += secs(nodes[n].data.size());
    uint32_t other = dirSecs + miniFatSecs + miniSecs + bigSecs;
    // FAT sectors needed to cover themselves plus everything else (at most 109: no DIFAT).
    uint32_t per = ss / 4;
    fatCount = 1;
    while (fatCount * per < fatCount + other) ++fatCount;
    sectorCount = fatCount + other;

    // Whole FAT sectors, so every slot past the last allocated sector stays kFree.
    std::vector<uint32_t> fat(static_cast<size_t>(fatCount) * per, kFree);
    uint32_t next = 0;
    fatStart = next;
    // The FAT sectors are sectors 0 to fatCount - 1, ahead of everything else.
    for (uint32_t i = 0; i < fatCount; ++i) fat[next++] = kFatSect;
    // Hands out count consecutive sectors from next, each linked to the following one and the last
    // to kEnd. A zero count allocates nothing and returns kEnd. Call order fixes the layout:
    // directory, mini FAT, mini stream, then large streams in depth-first order.
    auto chain = [&](uint32_t count) {
      uint32_t first = next;
      for (uint32_t i = 0; i < count; ++i, ++next) fat[next] = i + 1 < count ? next + 1 : kEnd;
      return count ? first : kEnd;
    };
    dirStart = chain(dirSecs);
    miniFatStart = chain(miniFatSecs);
    miniStreamStart = chain(miniSecs);
    for (int n : big) startSector[n] = chain(secs(nodes[n].data.size()));

    // The file is zero-filled, so every header or entry field not written below reads as 0.
    std::vector<uint8_t> f(sectorOffset(sectorCount), 0);
    // Header.
    const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // Standard header fields: signature, minor version 0x3E at 24, major version at 26, the
    // byte-order mark at 28, the sector shift at 30, and a mini sector shift of 6 (64 bytes) at
    // 32.
    std::memcpy(f.data(), sig, 8);
    put16(f, 24, 0x3E);
    put16(f, 26, static_cast<uint16_t>(version_));
    put16(f, 28, 0xFFFE);
    put16(f, 30, static_cast<uint16_t>(shift_));
    put16(f, 32, 6);
    // Only version 4 records a directory sector count; version 3 writes 0 there.
    put32(f, 40, version_ == 4 ? dirSecs : 0);
    put32(f, 44, fatCount);
    put32(f, 48, dirStart);
    // The mini stream cutoff, then the mini FAT start and count. There is no DIFAT, so its start
    // is kEnd and its count 0.
    put32(f, 56, 4096);
    put32(f, 60, miniFatStart);
    put32(f, 64, miniFatSecs);
    put32(f, 68, kEnd);
    put32(f, 72, 0);
    // The header's 109 FAT-sector slots: the first fatCount name consecutive sectors from
    // fatStart, the rest are kFree.
    for (uint32_t i = 0; i < 109; ++i) put32(f, 76 + 4 * i, i < fatCount ? fatStart + i : kFree);
    for (size_t i = 0; i < fat.size(); ++i) put32(f, sectorOffset(fatStart) + 4 * i, fat[i]);
    for (size_t i = 0; i < miniFat.size(); ++i) put32(f, sectorOffset(miniFatStart) + 4 * i, miniFat[i]);
    // Pads the last mini FAT sector with kFree. With no mini streams both loops are empty, and
    // miniFatStart (kEnd) is never used.
    for (uint32_t i = miniFat.size(); i < miniFatSecs * per; ++i) put32(f, sectorOffset(miniFatStart) + 4 * i, kFree);
    if (!mini.empty()) std::memcpy(&f[sectorOffset(miniStreamStart)], mini.data(), mini.size());
    for (int n : big) std::memcpy(&f[sectorOffset(startSector[n])], nodes[n].data.data(), nodes[n].data.size());

    // Directory: unused entries have no siblings.
    for (uint32_t e = 0; e < dirSecs * (ss / 128); ++e) {
      size_t o = dirEntryOffset(e);
      put32(f, o + 68, kNone);
      put32(f, o + 72, kNone);
      put32(f, o + 76, kNone);
    }
    for (int n : order) {
      const Node& nd = nodes[n];
      size_t o = dirEntryOffset(sid[n]);
      // Each char is zero-extended to one 16-bit unit, at most 31 of them. The zero-filled 32nd
      // unit ends the name.
      for (size_t i = 0; i < nd.name.size() && i < 31; ++i) put16(f, o + 2 * i, static_cast<uint8_t>(nd.name[i]));
      // The length is in bytes and includes the terminator, so "Top" gives 8.
      put16(f, o + 64, static_cast<uint16_t>(2 * (std::min<size_t>(nd.name.size(), 31) + 1)));
      // The type is 5 for the root, 1 for storages and 2 for streams, and every entry gets colour
      // byte 1.
      f[o + 66] = n == 0 ? 5 : (nd.storage ? 1 : 2);
      f[o + 67] = 1;
      // tree() writes the children's sibling links directly into f and returns the sid stored as
      // this entry's child link.
      if (nd.storage) put32(f, o + 76, tree(nd.children, f));
      // The root's start and size describe the mini stream. A storage keeps start 0 and size 0.
      if (n == 0) {
        put32(f, o + 116, miniStreamStart);
        put64(f, o + 120, mini.size());
      } else if (!nd.storage) {
        put32(f, o + 116, startSector[n]);
        put64(f, o + 120, nd.data.size());
      }
    }
    return f;
  }

 private:
  // The node is appended before nodes[parent] is indexed, so no reference is held across the
  // push_back. parent must already be a valid index.
  int add(int parent, const std::string& name, bool isStorage, std::vector<uint8_t> data) {
    nodes.push_back(Node{name, isStorage, std::move(data), {}});
    int idx = static_cast<int>(nodes.size()) - 1;
    nodes[parent].children.push_back(idx);
    return idx;
  }
  // Preorder recursion: a parent comes before its children, and children stay in insertion order.
  void collect(int n, std::vector<int>& order) {
    order.push_back(n);
    for (int c : nodes[n].children) collect(c, order);
  }
  // Shorter names sort first, then per-byte toupper comparison. So "Image 2" (7 chars) sorts
  // before "Image 10" (8), and "top" equals "TOP".
  static bool less(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return a.size() < b.size();
    for (size_t i = 0; i < a.size(); ++i) {
      char x = static_cast<char>(toupper(a[i])), y = static_cast<char>(toupper(b[i]));
      if (x != y) return x < y;
    }
    return false;
  }
  // Builds the sibling tree of children and returns the SID of its root.
  uint32_t tree(std::vector<int> kids, std::vector<uint8_t>& f) {
    if (kids.empty()) return kNone;
    std::sort(kids.begin(), kids.end(), [&](int a, int b) { return less(nodes[a].name, nodes[b].name); });
    if (degenerateTrees) {
      // Each child's right link names the next child in sort order, and left links stay kNone. The
      // tree's depth equals the number of children.
      for (size_t i = 0; i + 1 < kids.size(); ++i) put32(f, dirEntryOffset(sid[kids[i]]) + 72, sid[kids[i + 1]]);
      return sid[kids[0]];
    }
    return balanced(kids, 0, kids.size(), f);
  }
  // The middle element becomes the root of each range. With five kids, index 2 is the root, 1 and
  // 4 are its children, and 0 and 3 hang below them, so depth stays near log2(n).
  uint32_t balanced(const std::vector<int>& k, size_t lo, size_t hi, std::vector<uint8_t>& f) {
    if (lo >= hi) return kNone;
    size_t mid = (lo + hi) / 2;
    size_t o = dirEntryOffset(sid[k[mid]]);
    put32(f, o + 68, balanced(k, lo, mid, f));
    put32(f, o + 72, balanced(k, mid + 1, hi, f));
    return sid[k[mid]];
  }

  int version_;
  uint32_t shift_;
};

// Table records: uint32 length (tag + data), uint32 tag, data.
inline void record(std::vector<uint8_t>& out, uint32_t tag, const std::vector<uint8_t>& data) {
  size_t at = out.size();
  out.resize(at + 8 + data.size());
  put32(out, at, static_cast<uint32_t>(4 + data.size()));
  put32(out, at + 4, tag);
  if (!data.empty()) std::memcpy(&out[at + 8], data.data(), data.size());
}
inline std::vector<uint8_t> i32(int32_t v) {
  std::vector<uint8_t> b(4);
  put32(b, 0, static_cast<uint32_t>(v));
  return b;
}

}  // namespace cfbtest
