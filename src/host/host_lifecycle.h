#pragma once
// Start-up and context bookkeeping inside the host process: which OpenGL context belongs to which
// window, when the system initialises, and the file names it answers itself. Each sequence calls
// the subsystems below it directly, in its order (host_lifecycle.cpp). Portable: the Win32 hooks
// (host_hooks_win32.cpp) hand their arguments here as opaque handles.
#include <cstdint>

#include "engine/engine_link.h"
#include "platform/platform_contexts.h"

namespace settings {
struct GlobalBlock;
}  // namespace settings

namespace host {

struct StartupFlags {
  uint8_t awaitingHostScene = 1;
  int32_t warmupCountdown = 3;
  uint8_t systemInitialised = 0;
  uint8_t firstSwapDone = 0;
  uint8_t firstShowPending = 1;
};

StartupFlags& startupFlags();
// Back to the state at load (tests).
void resetLifecycle();

// The steps only the Windows build has: the OpenGL extension loader, the rendering engine
// library, the player window told by its title and brought to the front. The assembly fills them
// there; natively they stay empty, and an empty step is skipped.
struct LifecycleEntries {
  bool (*initExtensionLoader)() = nullptr;         // true on success
  void (*initExtensionLoaderWgl)() = nullptr;      // its WGL extensions, after a success
  engine::EngineStart (*startRenderingEngine)(void* module, const char* folder) = nullptr;
  void (*releaseEngineModels)() = nullptr;         // the library's own models of the context
  bool (*isPlayerWindow)(void* dc) = nullptr;      // the device context draws into the player window
  void (*bringPlayerWindowToFront)(const platform::HostContextTable& table) = nullptr;
};
LifecycleEntries& lifecycleEntries();

// The rendering engine library for the current context (one-time initialisation); the player is
// told once when it cannot start.
void StartRenderingEngine(void* module);
// Context deletion: the model scene first (it still names the library's models), then the
// library's own.
void ReleaseEngineModels();

// --- Hook bodies (each calls the real function through platform::real()) ---
void* OnCreateContext(void* dc);
int OnDeleteContext(void* rc);
int OnMakeCurrent(void* dc, void* rc);
int OnSwapBuffers(void* dc);
void OnClear(uint32_t mask);
void OnMultMatrixSeen();  // a glMultMatrixf of the host: it draws a 3D scene
// Settings are (re)loaded each time the host chooses a pixel format; the global settings as loaded
// (their 3D mode decides the format).
const settings::GlobalBlock& LoadSettingsForPixelFormat();
// What an outside program's BT::GetTrackersList starts, in this order: the Wiimote connection,
// the host registry import, the settings and calibration files, the animation file, the menu,
// the expected arcade-camera orientation, the display transform, the IR sensitivity and the
// camera image buffers.
void StartTrackingSystem();
// ShowWindow: the command to pass on (SW_HIDE for the first SW_SHOW when /play is given).
int ShowCommand(int command, bool playSwitch);

// --- Command files and table files ---
constexpr uintptr_t commandFileHandle = 0x7FFFFFFE;
// The last table path, in UTF-8: up to 260 characters of up to three bytes each, and the terminator.
constexpr int kTablePathCharacters = 260;
constexpr int kTablePathSize = 3 * kTablePathCharacters + 1;

// One per file-open hook (narrow and wide): its guard and the last table path it saw (UTF-8, so a
// wide name keeps every character).
struct TableOpenChannel {
  uint8_t guard = 0;
  char path[kTablePathSize] = {};
};
TableOpenChannel& narrowTableChannel();
TableOpenChannel& wideTableChannel();

bool isCommandFileName(const char* name);  // begins with "!ZAX"
bool isTableFileName(const char* name);    // ends with exactly ".fpt" or ".FPT"
// What the file-open hooks do before the real call. Returns true when the name was a command file:
// the caller returns commandFileHandle and does not open anything.
bool BeforeFileOpen(TableOpenChannel& channel, const char* name, bool playSwitch,
                    void (*hideHostWindows)());

// True when the command line, lower-cased, contains "/play".
bool playSwitchIn(const char* commandLine);
// Case-insensitive test that a window class name begins with "future".
bool isHostWindowClass(const char* className);

// The exact title of the host's player window (0xA9 is the copyright sign).
inline constexpr const char kPlayerWindowTitle[] =
    "Future Pinball - \xA9 2008 BSP Software Design Solutions";

}  // namespace host
