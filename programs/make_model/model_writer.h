#pragma once
// A small animated, skinned model in glTF 2.0 (a .gltf text and its .bin buffer), for the table
// generator and the rendering engine's tests:
//   - "Post": a red column of two boxes, x and z in [-0.25, 0.25], y from 0 to 1 on bone "Lower"
//     and from 1 to 2 on bone "Upper" (whose joint is at (0, 1, 0));
//   - "Plate": a green plate, x and z in [-1, 1], y from -0.1 to 0, not skinned;
//   - animation 0 "Bend": "Upper" turns about z from 0 to 90 degrees, keys at 0, 0.5 and 1 s;
//   - animation 1 "Lift": "Lower" moves up from y 0 to 1, keys at 0 and 2 s.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace makemodel {

struct ModelFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// name.gltf and name.bin (the text refers to the buffer by that name).
std::vector<ModelFile> skinnedModelFiles(const std::string& name = "Post");
// The same files in a ZIP archive (stored entries).
std::vector<uint8_t> skinnedModelZip(const std::string& name = "Post");

// A ZIP archive of stored entries.
std::vector<uint8_t> makeStoredZip(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace makemodel
