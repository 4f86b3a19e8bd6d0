#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>  // after <cstdio>, which it needs

#include "model_writer.h"

namespace makemodel {

std::vector<uint8_t> signJpeg(int side, PictureFormat format) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(side);
  info.image_height = static_cast<JDIMENSION>(side);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  std::vector<jpeg_scan_info> scans;
  if (format == PictureFormat::JpegOfManyScans) {
    scans.push_back({3, {0, 1, 2, 0}, 0, 0, 0, 0});
    for (int pass = 0; pass < 2; ++pass)
      for (int c = 0; c < 3; ++c)
        for (int k = 1; k < 64; ++k) scans.push_back({1, {c, 0, 0, 0}, k, k, pass, pass ? 0 : 1});
    info.scan_info = scans.data();
    info.num_scans = static_cast<int>(scans.size());
  } else if (format == PictureFormat::ProgressiveJpeg) {
    jpeg_simple_progression(&info);
  }
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> rgb = signPixels(side, 3);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = &rgb[static_cast<size_t>(info.next_scanline) * static_cast<size_t>(side) * 3];
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

}  // namespace makemodel
