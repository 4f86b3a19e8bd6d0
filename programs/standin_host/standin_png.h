#pragma once
// Minimal PNG writer: 8-bit RGB, no interlace, zlib-compressed scanlines with filter type 0.
#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// Encodes width x height RGB pixels given bottom row first (as glReadPixels returns them).
std::vector<std::uint8_t> encodePngRgbBottomUp(const std::uint8_t* pixels, int width, int height);

// Writes the encoded image; false with *error set when the file cannot be written completely.
bool writePngRgbBottomUp(const std::string& path, const std::uint8_t* pixels, int width, int height,
                         std::string* error);

}  // namespace standin
