#include "table/table_data.h"

#include <cstdio>
#include <memory>
#include <new>

#include "platform/platform_file_system.h"
#include "platform/platform_process.h"
#include "table/table_archive.h"

namespace table {
namespace {

struct ExtractedEntry {
  std::string key;  // lower-cased name
  std::vector<uint8_t> bytes;  // content plus two NUL bytes
};

struct TableDataState {
  std::string tableXmlPath;
  std::string physicsSource;
  std::string physicsXmlText;
  std::string scriptPhysicsXml;
  std::vector<uint8_t> tableArchive;
  std::vector<std::unique_ptr<ExtractedEntry>> archiveEntries;
};

TableDataState& state() {
  static TableDataState s;
  return s;
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (lowerAscii(s[i]) != lowerAscii(prefix[i])) return false;
  return true;
}

bool endsWithNoCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && startsWithNoCase(s.substr(s.size() - suffix.size()), suffix);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
constexpr std::string_view kDocumentEnd = "</document>";

}  // namespace

const std::string& tableXmlPath() { return state().tableXmlPath; }
const std::string& physicsSource() { return state().physicsSource; }
const std::string& physicsXmlText() { return state().physicsXmlText; }
const std::string& scriptPhysicsXml() { return state().scriptPhysicsXml; }
const std::vector<uint8_t>& tableArchive() { return state().tableArchive; }

void resetTableData() {
  TableDataState& s = state();
  s.tableXmlPath.clear();
  s.physicsSource.clear();
  s.physicsXmlText.clear();
  // One table's embedded physics must never reach the next table, with or without a script.
  s.scriptPhysicsXml.clear();
  s.tableArchive.clear();
  s.tableArchive.shrink_to_fit();
  s.archiveEntries.clear();
}

std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isSpace(line[i])) ++i;
    if (i >= line.size()) break;
    if (line[i] == '"') {
      size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) end = line.size();
      args.emplace_back(line.substr(i + 1, end - i - 1));
      i = end < line.size() ? end + 1 : end;
    } else {
      size_t start = i;
      while (i < line.size() && !isSpace(line[i])) ++i;
      args.emplace_back(line.substr(start, i - start));
    }
  }
  return args;
}

void parseForcePhysic(std::string_view commandLine, std::string& xml, std::string& zip) {
  std::vector<std::string> args = splitCommandLine(commandLine);
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "/forcephysic") continue;
    const std::string& value = args[i + 1];
    if (endsWithNoCase(value, ".xml")) xml = value;
    else if (endsWithNoCase(value, ".zip")) zip = value;
  }
}

std::string ModuleFile(const char* name, const char* ext) {
  std::string path = platform::moduleFolder();
  path += platform::kPathSeparator;
  path += name ? name : "";
  if (ext && *ext) {
    path += '.';
    path += ext;
  }
  return path;
}

void ResolveTableData(const std::string& base) {
  TableDataState& s = state();
  s.tableXmlPath = base + ".xml";
  std::string xml = base + ".xml";
  std::string zip = base + ".zip";
  parseForcePhysic(platform::processCommandLine(), xml, zip);

  s.physicsXmlText.clear();
  s.physicsSource.clear();
  if (!platform::isRegularFile(xml.c_str())) xml = ModuleFile("default", "xml");
  if (!platform::isRegularFile(zip.c_str())) zip = ModuleFile("default", "zip");

  if (platform::isRegularFile(xml.c_str())) {
    std::vector<uint8_t> bytes;
    if (platform::readWholeFile(xml.c_str(), bytes, kMaxPhysicsXmlBytes) == platform::ReadFileResult::Ok) {
      s.physicsXmlText.assign(bytes.begin(), bytes.end());
      s.physicsSource = xml;
    }
  }

  s.archiveEntries.clear();
  s.tableArchive.clear();
  s.tableArchive.shrink_to_fit();
  if (platform::isRegularFile(zip.c_str())) {
    std::vector<uint8_t> bytes;
    if (platform::readWholeFile(zip.c_str(), bytes, kMaxTableArchiveBytes) == platform::ReadFileResult::Ok) {
      bytes.push_back(0);
      s.tableArchive = std::move(bytes);
      s.physicsSource = zip;
    }
  }
}

std::string extractScriptPhysicsText(std::string_view text) {
  std::string doc;
  bool collecting = false;
  size_t pos = 0;
  while (pos < text.size()) {
    // A line ends at \n or \r; "\r\n" and "\n\r" are one line end. The line keeps its end.
    size_t end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    if (end < text.size()) {
      char c = text[end];
      ++end;
      if (end < text.size() && (text[end] == '\n' || text[end] == '\r') && text[end] != c) ++end;
    }
    std::string_view line = text.substr(pos, end - pos);
    pos = end;
    if (line.empty() || line[0] != '\'') continue;
    std::string_view rest = line.substr(1);
    if (collecting) {
      doc.append(rest);
      if (startsWithNoCase(rest, kDocumentEnd)) collecting = false;
    }
    if (startsWithNoCase(rest, kXmlDeclaration)) {
      doc.append(rest);
      collecting = true;
    }
  }
  return doc;
}

void ExtractScriptPhysics(const char* text, size_t length) {
  state().scriptPhysicsXml.clear();
  if (!text) return;
  try {
    state().scriptPhysicsXml = extractScriptPhysicsText(std::string_view(text, length));
  } catch (const std::bad_alloc&) {
    state().scriptPhysicsXml.clear();
  }
}

bool ArchiveLookup(const char* name, const uint8_t** data, uint32_t* size) {
  if (data) *data = nullptr;
  if (size) *size = 0;
  TableDataState& s = state();
  if (!name || s.tableArchive.size() < 2) return false;
  try {
    std::string key(name);
    for (char& c : key) c = lowerAscii(c);
    // The host asks for the same resource again on every table start: hand out the same buffer.
    for (const auto& e : s.archiveEntries)
      if (e->key == key) {
        if (data) *data = e->bytes.data();
        if (size) *size = static_cast<uint32_t>(e->bytes.size() - 2);
        return true;
      }
    auto entry = std::make_unique<ExtractedEntry>();
    entry->key = std::move(key);
    if (archiveExtract(s.tableArchive.data(), s.tableArchive.size() - 1, name, entry->bytes, 2) !=
        ArchiveError::None)
      return false;
    if (data) *data = entry->bytes.data();
    if (size) *size = static_cast<uint32_t>(entry->bytes.size() - 2);
    s.archiveEntries.push_back(std::move(entry));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool formatPhysicsInfoLine(char* out, size_t cap) {
  if (!out || cap == 0) return false;
  out[0] = 0;
  const TableDataState& s = state();
  if (!s.scriptPhysicsXml.empty()) {
    std::snprintf(out, cap, "#cbbb#Physics xml: from VBS script#r0#");
    return true;
  }
  if (!s.physicsSource.empty()) {
    std::snprintf(out, cap, "#cbbb#Physics xml: %s#r0#", s.physicsSource.c_str());
    return true;
  }
  return false;
}

}  // namespace table
