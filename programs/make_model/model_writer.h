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

// A textured sign in glTF 2.0, readable from both sides: "Sign", a square x in [-1, 1], y from 0
// to 2, z from -0.01 to 0.01, showing the image name.png (32 x 32 pixels unless `side` says otherwise: red top left, green top right, blue
// bottom left, yellow bottom right) at base colour factor `factor`, continued beyond its edges by
// `wrap` (glTF's sampler value: 33071 clamps to the edge, 10497 repeats). With `embedded`, the
// image lies in the binary buffer (a buffer view) instead of its own file.
enum class PictureFormat { Png, Jpeg, ProgressiveJpeg, JpegOfManyScans };
struct SignOptions {
  float factor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  bool embedded = false;
  int wrap = 33071;
  int side = 32;  // of the picture, in pixels (even)
  PictureFormat format = PictureFormat::Png;  // a JPEG picture is named name.jpg
};
std::vector<ModelFile> signModelFiles(const std::string& name = "Sign", const SignOptions& options = {});
std::vector<uint8_t> zipFiles(const std::vector<ModelFile>& files);
// The sign's picture as a PNG file (8-bit RGBA), side x side pixels.
std::vector<uint8_t> signPng(int side = 32);
// The sign's picture as a JPEG file (quality 95): baseline, progressive, or progressive with a scan
// script of 379 scans (one DC scan, then every AC coefficient of each component alone, first its
// high bits, then its low).
std::vector<uint8_t> signJpeg(int side = 32, PictureFormat format = PictureFormat::Jpeg);
// The sign's picture in 8-bit RGB or RGBA, rows from the top.
std::vector<uint8_t> signPixels(int side, int channels);
// A PNG file of 8-bit RGBA pixels, rows from the top.
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgba);

// A ZIP archive of stored entries.
std::vector<uint8_t> makeStoredZip(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace makemodel
