#pragma once
// Modal message boxes, for faults a developer must see at once and for the plug-ins' message-box
// exports.

namespace platform {

// Shows text in a modal box with the title and an OK button, owned by no window; returns when it
// is closed. Null text shows nothing.
void showMessageBox(const char* title, const char* text);

// A handler set here takes the box's place (tests set one, so nothing waits for a click). Without
// one, the Win32 build shows the box and the native build writes the text to standard error.
using MessageBoxHandler = void (*)(const char* title, const char* text);
void setMessageBoxHandler(MessageBoxHandler handler);

}  // namespace platform
