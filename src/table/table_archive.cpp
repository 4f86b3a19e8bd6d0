#include "table/table_archive.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace table {
namespace {

// An archive in memory behind minizip's file functions. Every seek and read is checked against
// the buffer's size.
struct MemFile {
  const uint8_t* data;
  uint64_t size;
  uint64_t pos;
};

voidpf ZCALLBACK memOpen(voidpf opaque, const char*, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  auto* f = static_cast<MemFile*>(opaque);
  f->pos = 0;
  return f;
}

uLong ZCALLBACK memRead(voidpf, voidpf stream, void* buf, uLong size) {
  auto* f = static_cast<MemFile*>(stream);
  if (!f || f->pos >= f->size) return 0;
  uint64_t n = f->size - f->pos;
  if (n > size) n = size;
  std::memcpy(buf, f->data + f->pos, static_cast<size_t>(n));
  f->pos += n;
  return static_cast<uLong>(n);
}

uLong ZCALLBACK memWrite(voidpf, voidpf, const void*, uLong) { return 0; }

long ZCALLBACK memTell(voidpf, voidpf stream) {
  auto* f = static_cast<MemFile*>(stream);
  return f ? static_cast<long>(f->pos) : -1;
}

long ZCALLBACK memSeek(voidpf, voidpf stream, uLong offset, int origin) {
  auto* f = static_cast<MemFile*>(stream);
  if (!f) return -1;
  uint64_t base;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = f->pos; break;
    case ZLIB_FILEFUNC_SEEK_END: base = f->size; break;
    default: return -1;
  }
  uint64_t target = base + static_cast<uint64_t>(offset);
  if (target < base || target > f->size) return -1;
  f->pos = target;
  return 0;
}

int ZCALLBACK memClose(voidpf, voidpf) { return 0; }
int ZCALLBACK memError(voidpf, voidpf) { return 0; }

// minizip over the bytes of mem (which must outlive the handle); null when it is no archive.
// minizip's offsets are a long: an archive beyond its range is not opened.
unzFile openMemory(MemFile& mem) {
  if (!mem.data || mem.size < 22 || mem.size > 0x7FFFFFFFu) return nullptr;
  zlib_filefunc_def funcs{};
  funcs.zopen_file = memOpen;
  funcs.zread_file = memRead;
  funcs.zwrite_file = memWrite;
  funcs.ztell_file = memTell;
  funcs.zseek_file = memSeek;
  funcs.zclose_file = memClose;
  funcs.zerror_file = memError;
  funcs.opaque = &mem;
  return unzOpen2("memory", &funcs);
}

}  // namespace

bool archiveList(const uint8_t* archive, size_t size, std::vector<std::string>& names, size_t maxEntries) {
  names.clear();
  MemFile mem{archive, size, 0};
  unzFile zf = openMemory(mem);
  if (!zf) return false;
  // The central directory's entry count is the archive's word: the walk stops at the cap too.
  int r = unzGoToFirstFile(zf);
  while (r == UNZ_OK && names.size() < maxEntries) {
    char name[261] = {};
    unz_file_info info{};
    if (unzGetCurrentFileInfo(zf, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    if (info.size_filename < sizeof name) names.emplace_back(name);
    r = unzGoToNextFile(zf);
  }
  unzClose(zf);
  return true;
}

ArchiveError archiveExtract(const uint8_t* archive, size_t size, const char* name,
                            std::vector<uint8_t>& out, size_t padNul) {
  out.clear();
  if (!name) return ArchiveError::NotArchive;
  MemFile mem{archive, size, 0};
  unzFile zf = openMemory(mem);
  if (!zf) return ArchiveError::NotArchive;

  ArchiveError result = ArchiveError::None;
  unz_file_info info{};
  if (unzLocateFile(zf, name, 2) != UNZ_OK ||
      unzGetCurrentFileInfo(zf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    unzClose(zf);
    return ArchiveError::NotFound;
  }
  const uint64_t packed = info.compressed_size;
  const uint64_t unpacked = info.uncompressed_size;
  // In 64 bits: packed is at most the archive's 2 GiB when the ratio multiplies it, and the
  // entry plus its padding must fit a buffer where size_t is 32 bits.
  if (packed > size || unpacked > kArchiveMaxEntryBytes ||
      (info.compression_method == 0 && unpacked > packed) ||
      (info.compression_method != 0 && unpacked > packed * kArchiveMaxDeflateRatio + 64) ||
      padNul > SIZE_MAX - unpacked) {
    unzClose(zf);
    return ArchiveError::EntryTooLarge;
  }
  try {
    out.assign(static_cast<size_t>(unpacked + padNul), 0);
  } catch (const std::bad_alloc&) {
    unzClose(zf);
    out = {};
    return ArchiveError::OutOfMemory;
  }
  if (unzOpenCurrentFile(zf) != UNZ_OK) {
    result = ArchiveError::Corrupt;
  } else {
    uint64_t got = 0;
    while (got < unpacked) {
      unsigned chunk = static_cast<unsigned>(std::min<uint64_t>(unpacked - got, 1u << 20));
      int n = unzReadCurrentFile(zf, out.data() + got, chunk);
      if (n <= 0) break;
      got += static_cast<uint64_t>(n);
    }
    uint8_t extra;
    if (got != unpacked || unzReadCurrentFile(zf, &extra, 1) != 0) result = ArchiveError::Corrupt;
    // Reports a checksum mismatch once everything has been read.
    if (unzCloseCurrentFile(zf) != UNZ_OK) result = ArchiveError::Corrupt;
  }
  unzClose(zf);
  if (result != ArchiveError::None) out = {};
  return result;
}

}  // namespace table
