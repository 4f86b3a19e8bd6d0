#pragma once
// The debug log file "ZAX_debug.log" in the module's folder: messages are appended, the file is
// opened for each one, so nothing stays open and a crash loses nothing written before it.

namespace render {

// Appends text (followed by a line break when it has none) and reports whether it was written.
bool appendDebugLogFile(const char* text);

}  // namespace render
