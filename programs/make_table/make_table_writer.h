#pragma once
// Writes table files in the host's format through the system's structured storage
// (StgCreateDocfile), with streams compressed by liblzo2's own compressor.
#include <cstdint>
#include <string>
#include <vector>

#include "model_writer.h"

namespace maketable {

struct ImageSpec {
  std::string streamName;   // "Image 1"
  std::string name;         // the name given in the host's editor
  std::vector<uint8_t> bytes;
  bool compress = true;     // "zLZO" in the image record
};

struct TableSpec {
  int32_t width = 520, length = 1100, glassB = 40, glassA = 120;
  float fifth = 2.5f;
  int32_t backboxWidth = 800, backboxHeight = 600;
  uint32_t firstTag = 0x1234ABCDu;
  std::string script;          // empty: no script record
  bool compressTableData = false;  // the whole "Table Data" stream as "zLZO"
  std::vector<ImageSpec> images;
};

// The sample table: a script with material lines, animation sequences and an embedded physics
// document; a few images, one of which carries a ZIP archive of models.
TableSpec sampleTable();
// The table of the stand-in's material scene: its script's "'[ZAX]" lines give the scene's
// "Panel" the normal map "PanelBumps" and make "SceneSky" a latitude-longitude environment map.
TableSpec materialTable();
// A large table: count images of about bytesEach bytes, LZO-compressed.
TableSpec bigTable(int count, size_t bytesEach);

// A table image named `name` that carries a model archive: 23 bytes of text, then the zip.
ImageSpec modelImage(const std::string& streamName, const std::string& name, const std::vector<uint8_t>& zip);

// A small uncompressed BMP picture (24 bits) of w x h with a pattern from seed.
std::vector<uint8_t> makeBmp(int w, int h, uint32_t seed);
// A ZIP archive of stored entries.
using makemodel::makeStoredZip;

// Writes layout to path. Returns an empty string on success, else what failed.
std::string writeTable(const TableSpec& layout, const std::string& path);

}  // namespace maketable
