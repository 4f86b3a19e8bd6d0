#pragma once
// Per-table data: the physics document and the resource archive that replace the host's own,
// found next to the table, in the module's folder, forced from the command line, or embedded in
// the table script.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace table {

// Largest physics file and archive read from disk.
inline constexpr uint64_t kMaxPhysicsXmlBytes = 16ull << 20;
inline constexpr uint64_t kMaxTableArchiveBytes = 256ull << 20;

// Resolves the per-table files for the table whose path without extension is base, then reads
// the physics text and the archive. Runs at every table open.
void ResolveTableData(const std::string& base);

// Collects the physics document embedded in comment lines of the script.
void ExtractScriptPhysics(const char* text, size_t length);
// The extraction itself, without touching the current table's state.
std::string extractScriptPhysicsText(std::string_view text);

// The entry of the table archive with that name (ASCII case ignored), extracted into a buffer
// that stays valid until the next table open. Returns false when there is no such entry.
bool ArchiveLookup(const char* name, const uint8_t** data, uint32_t* size);

const std::string& tableXmlPath();
const std::string& physicsSource();
const std::string& physicsXmlText();
const std::string& scriptPhysicsXml();
// The archive's bytes followed by one NUL byte; empty when there is none.
const std::vector<uint8_t>& tableArchive();

// Empties everything above that belongs to the previous table (entries handed out before stay
// allocated until this call).
void resetTableData();

// "/forcephysic" arguments of a command line, in order: the last ".xml" and the last ".zip"
// given (suffixes compared without regard to case). Unset outputs are left unchanged.
void parseForcePhysic(std::string_view commandLine, std::string& xml, std::string& zip);
// Splits a command line into arguments: white space separates them; an argument that starts
// with a double quote runs to the next double quote.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// The module folder, a separator, name, a dot and ext (no dot when ext is empty).
std::string ModuleFile(const char* name, const char* ext);

// The physics line of the information lines, cut to cap bytes (NUL included). Returns false and
// writes an empty text when there is no physics line.
bool formatPhysicsInfoLine(char* out, size_t cap);

}  // namespace table
