// The animation sequence files: cfg\<table>.seq beside the module, default.seq as the fallback.
#include <cstdint>
#include <vector>

#include "platform/platform_file_system.h"
#include "settings/settings_store.h"
#include "settings/settings_writer.h"
#include "table/table_sequence.h"

namespace table {
namespace {

// Three full sequences take about 300 KB; a larger file is not one of ours.
constexpr uint64_t kMaxSequenceFileBytes = 1 << 20;
constexpr size_t kPathBytes = 260;

std::string inFolder(const std::string& rest) {
  std::string p = settings::moduleFolder();
  p += platform::kPathSeparator;
  p += rest;
  return p.size() < kPathBytes ? p : std::string();
}

}  // namespace

std::string sequenceFilePath() {
  const std::string name = settings::tableName();
  if (name.empty()) return std::string();
  return inFolder(std::string("cfg") + platform::kPathSeparator + name + ".seq");
}

std::string defaultSequenceFilePath() { return inFolder("default.seq"); }

SequenceFileLoad loadSequenceFile(bool fromMenu, SequenceParse* parse) {
  if (!fromMenu && scriptSequencesLoaded()) return SequenceFileLoad::Skipped;
  std::string path = sequenceFilePath();
  if (path.empty() || !platform::isRegularFile(path.c_str())) path = defaultSequenceFilePath();
  std::vector<uint8_t> bytes;
  if (path.empty() ||
      platform::readWholeFile(path.c_str(), bytes, kMaxSequenceFileBytes) != platform::ReadFileResult::Ok)
    return SequenceFileLoad::Missing;
  const SequenceParse p = parseSequences(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), animSequences(), false);
  if (parse) *parse = p;
  return p.block ? SequenceFileLoad::Loaded : SequenceFileLoad::NoBlock;
}

bool saveSequenceFile() {
  const std::string path = sequenceFilePath();
  if (path.empty()) return false;
  const std::string text = formatSequences(animSequences());
  return settings::queueFileSave(path.c_str(), nullptr, text.data(), text.size());
}

}  // namespace table
