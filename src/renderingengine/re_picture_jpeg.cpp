// JPEG pictures through libjpeg. libjpeg reports errors by a longjmp back into decodeJpeg, so the
// function that calls setjmp holds no object with a destructor, and the picture it fills belongs
// to its caller.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>  // after <cstdio>, which it needs

#include "renderingengine/re_picture.h"

namespace ReZAX {
namespace {

// Scans of a progressive picture read at most: a crafted file can hold thousands of tiny scans
// that take minutes to decode.
constexpr int kMaxScans = 256;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr info) {
  auto* e = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}
void onMessage(j_common_ptr, int) {}  // warnings and traces are not shown

struct Progress {
  jpeg_progress_mgr base;
  ErrorManager* errors;
};
void onProgress(j_common_ptr info) {
  auto* p = reinterpret_cast<Progress*>(info->progress);
  if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
    std::snprintf(p->errors->message, sizeof p->errors->message, "more than %d scans", kMaxScans);
    std::longjmp(p->errors->jump, 1);
  }
}

// False with the reason in `why` (at least JMSG_LENGTH_MAX bytes).
bool decode(const uint8_t* data, size_t size, Picture& out, char* why) {
  jpeg_decompress_struct info;
  ErrorManager errors;
  Progress progress;
  std::memset(&info, 0, sizeof info);
  std::memset(&errors, 0, sizeof errors);
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = onError;
  errors.base.emit_message = onMessage;
  progress.base.progress_monitor = onProgress;
  progress.errors = &errors;
  if (setjmp(errors.jump)) {
    std::memcpy(why, errors.message, sizeof errors.message);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.progress = &progress.base;
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxPictureSide ||
      info.image_height > kMaxPictureSide ||
      static_cast<uint64_t>(info.image_width) * info.image_height > kMaxPicturePixels) {
    std::snprintf(why, JMSG_LENGTH_MAX, "picture of %u x %u pixels is too large", info.image_width,
                  info.image_height);
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.rgba.resize(static_cast<size_t>(static_cast<uint64_t>(info.output_width) * info.output_height * 4));
  while (info.output_scanline < info.output_height) {
    // Bottom row first.
    JSAMPROW row = &out.rgba[static_cast<size_t>(info.output_height - 1 - info.output_scanline) *
                             info.output_width * 4];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool isJpeg(const uint8_t* data, size_t size) {
  return data != nullptr && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool decodeJpeg(const uint8_t* data, size_t size, Picture& out, std::string& why) {
  if (!isJpeg(data, size) || size > 0xFFFFFFFFu) {
    why = "not a JPEG file";
    return false;
  }
  Picture p;
  char reason[JMSG_LENGTH_MAX] = {};
  if (!decode(data, size, p, reason)) {
    why = reason;
    return false;
  }
  out = std::move(p);
  return true;
}

}  // namespace ReZAX
