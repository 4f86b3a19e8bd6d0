/*
 * Shows a message box through the installed handler when one is set, otherwise through the
 * platform; a null title becomes empty so neither path receives a null title.
 */
#include "platform/platform_dialog.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdio>
#endif

namespace platform {

namespace {
MessageBoxHandler g_handler = nullptr;
}  // namespace

void setMessageBoxHandler(MessageBoxHandler handler) { g_handler = handler; }

void showMessageBox(const char* title, const char* text) {
  if (!text) return;
  if (!title) title = "";
  if (g_handler) {
    g_handler(title, text);
    return;
  }
#ifdef _WIN32
  MessageBoxA(nullptr, text, title, MB_OK);
#else
  std::fprintf(stderr, "[%s] %s\n", title, text);
#endif
}

}  // namespace platform
