#pragma once
// Data files of the module (settings, calibration, key bindings): whole-file reads of a bounded
// prefix, and writes that never leave a damaged file behind.
#include <cstddef>

#include "platform/platform_file_system.h"  // isRegularFile, kPathSeparator

namespace platform {

// Replaces the content of path with size bytes. The bytes go to a temporary file in the same
// folder, which is flushed to the disk and then renamed over path, so a process killed or a disk
// filled in the middle leaves either the old file or the new one, never a mix or an empty file.
// Returns false (and removes the temporary file) when any step fails; path is then untouched.
bool writeFileReplacing(const char* path, const void* data, size_t size);

// The temporary file of a replacing write: beside the target, so the final rename stays in one
// folder and atomic. "<path>.zaxtmp" when that fits outSize (the platform's path limit) and the
// 255-byte name limit; otherwise the target's own name with its last character replaced by '~'
// ('_' when it is one already), never longer than the target. False only when the target itself
// does not fit or has no name.
bool temporaryPathFor(const char* path, char* out, size_t outSize);

// Reads at most maxBytes from the start of path into dst. Returns the number of bytes read (a
// short file gives fewer; dst beyond them is untouched), or -1 when the file cannot be opened.
long readFileStart(const char* path, void* dst, size_t maxBytes);

}  // namespace platform
