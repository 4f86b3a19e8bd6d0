/* Holds Wine's desktop process for a whole run of Wine programs: a hidden window, then waits until
 * the Wine server is stopped. The desktop process (explorer.exe /desktop) is started by the first
 * window of a server and inherits that program's standard error; started by a test, it would hold
 * the test's output pipe, and ctest would wait on it until the test's timeout. Started by this
 * program, it inherits /dev/null, and it stays while this program's window exists. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command, int show) {
  (void)previous;
  (void)command;
  (void)show;
  HWND window = CreateWindowExA(0, "STATIC", "zax desktop keeper", WS_POPUP, 0, 0, 1, 1, NULL, NULL,
                                instance, NULL);
  if (window == NULL) return 1;
  MSG message;
  while (GetMessageA(&message, NULL, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}
