#include "table/table_reader.h"

#include <new>

#include "platform/platform_file_system.h"
#include "table/table_data.h"
#include "table/table_sequence.h"

namespace table {
namespace {

struct ReaderState {
  TableValues values;
  std::string path, name, base, script;
  TableReadStatus status;
  ScriptConsumer consumers[kScriptConsumerCount] = {};
  int ownsFileOpen = 0;
};

ReaderState& state() {
  static ReaderState s;
  return s;
}

struct FileOpenScope {
  FileOpenScope() { ++state().ownsFileOpen; }
  ~FileOpenScope() { --state().ownsFileOpen; }
};

constexpr size_t kMaxTableName = 259;

void handOnScript(void*, const char* text, size_t length) {
  ReaderState& s = state();
  s.script.assign(text, length);
  s.status.scriptFound = true;
  // Order matters: sequences, then material lines, then the embedded physics.
  for (ScriptConsumer c : s.consumers)
    if (c) c(s.script.c_str(), s.script.size());
  ExtractScriptPhysics(s.script.c_str(), s.script.size());
}

void readTable(const char* path) {
  ReaderState& s = state();
  s.path = path ? path : "";
  s.status = TableReadStatus{};
  s.script.clear();
  // Everything derived from the previous table goes first (archive entries, physics texts, where
  // its sequence stood).
  resetTableData();
  resetSequencePlayback();

  {
    FileOpenScope scope;
    CompoundFile doc;
    s.status.cfb = doc.open(s.path.c_str());
    if (s.status.cfb == CfbError::None) {
      std::vector<uint8_t> data;
      StreamResult r = ReadTableStream(doc, kTableDataStream, data);
      s.status.cfb = r.cfb;
      s.status.lzo = r.lzo;
      if (r.ok()) {
        TableDataResult t = walkTableData(data.data(), data.size(), s.values, handOnScript, nullptr);
        s.status.records = t.records;
        s.status.truncated = t.truncated;
        s.status.scriptLzo = t.scriptError;
        // A table without a script has none of the previous table's sequences or material lines.
        if (!s.status.scriptFound)
          for (ScriptConsumer c : s.consumers)
            if (c) c("", 0);
      }
    }
  }

  s.name = deriveTableName(s.path);
  s.base = deriveBasePath(s.path);
  ResolveTableData(s.base);
}

}  // namespace

bool readerOwnsFileOpen() { return state().ownsFileOpen > 0; }

void ReadTableFile(const char* path) {
  // Scripts open files too: a name that ends in ".fpt" but is no file changes nothing (the host's
  // own open of it fails as well).
  if (!path || !platform::isRegularFile(path)) return;
  try {
    readTable(path);
  } catch (...) {
    // Out of memory in the middle of a read: the host's own open must still proceed.
    state().status.cfb = CfbError::OutOfMemory;
  }
}

StreamResult ReadTableStream(const CompoundFile& doc, std::string_view path, std::vector<uint8_t>& out) {
  StreamResult r;
  r.cfb = doc.readStream(path, out);
  if (r.cfb != CfbError::None) return r;
  r.lzo = unpackStream(out);
  return r;
}

const TableValues& tableValues() { return state().values; }
const std::string& tablePath() { return state().path; }
const std::string& tableName() { return state().name; }
const std::string& tableBasePath() { return state().base; }
const std::string& tableScript() { return state().script; }
const TableReadStatus& lastReadStatus() { return state().status; }

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Windows opens a device, not a file, for these names whatever extension follows them.
bool isReservedDeviceName(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string u;
  for (char c : stem) u += upper(c);
  for (const char* d : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (u == d) return true;
  return u.size() == 4 && (u.compare(0, 3, "COM") == 0 || u.compare(0, 3, "LPT") == 0) && u[3] >= '1' && u[3] <= '9';
}

// A name that cannot be one file inside the module's cfg folder.
bool isUnsafeFileName(std::string_view name) {
  if (name.empty() || isReservedDeviceName(name)) return true;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*\\/").find(c) != std::string_view::npos)
      return true;
  return false;
}

}  // namespace

std::string deriveTableName(std::string_view path) {
  // The name names files in the module's folder: it ends at the last separator of either kind,
  // so no part of a folder path can lead the per-table files elsewhere.
  const size_t sep = path.find_last_of("\\/");
  std::string_view file = sep == std::string_view::npos ? path : path.substr(sep + 1);
  size_t dot = file.rfind('.');
  if (dot != std::string_view::npos) file = file.substr(0, dot);
  if (file.size() > kMaxTableName) file = file.substr(0, kMaxTableName);
  if (isUnsafeFileName(file)) return std::string(kUnsafeTableName);
  return std::string(file);
}

std::string deriveBasePath(std::string_view path) {
  size_t dot = path.rfind('.');
  size_t sep = path.find_last_of("\\/");
  // A dot in a folder name is not an extension.
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return std::string(path);
  return std::string(path.substr(0, dot));
}

void setScriptConsumer(ScriptConsumerSlot slot, ScriptConsumer consumer) {
  if (slot >= 0 && slot < kScriptConsumerCount) state().consumers[slot] = consumer;
}

ScriptConsumer scriptConsumer(ScriptConsumerSlot slot) {
  return slot >= 0 && slot < kScriptConsumerCount ? state().consumers[slot] : nullptr;
}

ImageScanResult ScanTableImages(ImageVisitor visit, void* user) {
  ImageScanResult result;
  try {
    FileOpenScope scope;
    CompoundFile doc;
    result.cfb = doc.open(state().path.c_str());
    if (result.cfb != CfbError::None) return result;
    std::vector<std::string> names;
    result.cfb = doc.listStorage(kTableStorage, names);
    if (result.cfb != CfbError::None) return result;
    std::string streamPath;
    std::vector<uint8_t> bytes;
    TableImage image;
    for (const std::string& child : names) {
      if (child.compare(0, 6, "Image ") != 0) continue;
      streamPath.assign(kTableStorage).append("/").append(child);
      // One image at a time: the previous stream's memory is reused or released.
      StreamResult r = ReadTableStream(doc, streamPath, bytes);
      ++result.streams;
      if (!r.ok()) {
        ++result.failed;
        continue;
      }
      parseImageStream(bytes.data(), bytes.size(), image);
      if (image.error != LzoError::None) ++result.failed;
      if (!image.hasImage) continue;
      ++result.images;
      if (image.archive) ++result.archives;
      if (visit) visit(user, image);
      image = TableImage{};
    }
  } catch (const std::bad_alloc&) {
    result.cfb = CfbError::OutOfMemory;
  }
  return result;
}

}  // namespace table
