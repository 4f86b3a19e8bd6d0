#pragma once
// Modal message boxes, for faults a developer must see at once and for the plug-ins' message-box
// exports.

namespace platform {

// Shows text in a modal box with the title and an OK button, owned by no window; returns when it
// is closed. Null text shows nothing.
void showMessageBox(const char* title, const char* text);

// Natively there is no window system: the text goes to the handler (tests set one), or to standard
// error when none is set. In the Win32 build every box goes to the screen and a handler set here
// sees it first.
using MessageBoxHandler = void (*)(const char* title, const char* text);
void setMessageBoxHandler(MessageBoxHandler handler);

}  // namespace platform
