// A whole table file from memory: the compound file, the table data records with the script,
// and every image stream, as the reader walks them.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "table/table_data.h"
#include "table/table_reader.h"

namespace {
void extract(void*, const char* text, size_t length) {
  table::extractScriptPhysicsText(std::string_view(text, length));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  table::CompoundFile doc;
  if (doc.open(std::make_unique<table::MemorySource>(data, size)) != table::CfbError::None) return 0;
  std::vector<uint8_t> bytes;
  if (table::ReadTableStream(doc, table::kTableDataStream, bytes).ok()) {
    table::TableValues values;
    table::walkTableData(bytes.data(), bytes.size(), values, extract, nullptr);
  }
  std::vector<std::string> names;
  if (doc.listStorage(table::kTableStorage, names) != table::CfbError::None) return 0;
  table::TableImage image;
  for (const std::string& n : names) {
    if (!table::ReadTableStream(doc, std::string(table::kTableStorage) + "/" + n, bytes).ok()) continue;
    table::parseImageStream(bytes.data(), bytes.size(), image);
  }
  return 0;
}
