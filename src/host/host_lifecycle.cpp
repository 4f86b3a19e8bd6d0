#include "host/host_lifecycle.h"

#include <cstring>

#include "camera/camera_frame.h"
#include "host/host_frame.h"
#include "platform/platform_gl.h"
#include "host/host_module.h"
#include "settings/settings_host.h"
#include "host/host_subsystems.h"
#include "settings/settings_records.h"

namespace host {
using platform::real;

namespace {
using platform::HostContextTable;
using platform::kMaxContexts;
using platform::kRoleMain;
using platform::roleOf;
HostContextTable& g_table = platform::contextTable();
StartupFlags g_flags;
// The play session: from the creation of the player window's context to its deletion. Other
// contexts (the backbox's, any further one) come and go inside it without restarting it.
struct PlaySession {
  void* dc = nullptr;
  void* rc = nullptr;
  bool playerTitle = false;  // recognised by the player window's title, not by coming first
  bool over = false;         // its context was deleted: swaps pass until the next one starts
};
PlaySession g_session;
TableOpenChannel g_narrow;
TableOpenChannel g_wide;

template <typename F, typename... A>
void step(F* fn, A... args) {
  if (fn) fn(args...);
}

// Keeps every recorded context, in order: the ones written since the last compaction and the ones
// still valid from before it.
void compact(HostContextTable& t) {
  int n = 0;
  for (int i = 0; i < kMaxContexts; ++i) {
    if (t.rc[i] == nullptr) continue;
    t.dc[n] = t.dc[i];
    t.rc[n] = t.rc[i];
    ++n;
  }
  for (int i = n; i < kMaxContexts; ++i) t.dc[i] = t.rc[i] = nullptr;
  t.active = n;
  t.pending = 0;
  // The session's player window comes first, whichever order the host created its contexts in.
  for (int i = 1; i < n; ++i) {
    if (g_session.rc == nullptr || t.rc[i] != g_session.rc) continue;
    void* dc = t.dc[i];
    void* rc = t.rc[i];
    for (int k = i; k > 0; --k) {
      t.dc[k] = t.dc[k - 1];
      t.rc[k] = t.rc[k - 1];
    }
    t.dc[0] = dc;
    t.rc[0] = rc;
    break;
  }
}

bool isRecorded(const HostContextTable& t, void* rc) {
  for (int i = 0; i < kMaxContexts; ++i)
    if (rc != nullptr && t.rc[i] == rc) return true;
  return false;
}

// A context begins the play session when none is running, or when it is the player window's own
// and the session was begun, not yet initialised, by a context created before it (a backbox made
// first).
bool beginsSession(void* dc) {
  const bool titled = subsystems().isPlayerWindow && subsystems().isPlayerWindow(dc);
  if (g_session.rc == nullptr) return true;
  return titled && !g_session.playerTitle && !g_flags.systemInitialised;
}

void BeginSession(void* dc, void* rc) {
  Subsystems& s = subsystems();
  g_session = PlaySession{dc, rc, s.isPlayerWindow && s.isPlayerWindow(dc), false};
  g_flags.awaitingHostScene = 1;
  g_flags.warmupCountdown = 3;  // a later session waits as long as the first
  g_flags.systemInitialised = 0;
  g_flags.firstSwapDone = 0;
  step(s.rendererSessionStarted);
}

// The player window's context that outlives the one being deleted (the host made a new one
// before letting the old one go): the next session plays in it.
int successorOf(void* rc) {
  Subsystems& s = subsystems();
  for (int i = 0; i < kMaxContexts; ++i) {
    if (g_table.rc[i] == nullptr || g_table.rc[i] == rc) continue;
    if (g_table.dc[i] == g_session.dc || (s.isPlayerWindow && s.isPlayerWindow(g_table.dc[i]))) return i;
  }
  return -1;
}

// Releases what the session started, in the player window's context: the release deletes
// OpenGL objects in the current context, which may be the backbox's or none when the host deletes
// the player's context.
void EndSession(void* rc) {
  Subsystems& s = subsystems();
  void* callerDc = nullptr;
  void* callerRc = nullptr;
  platform::lastMadeCurrent(callerDc, callerRc);
  const bool borrow = g_session.rc == rc && rc != nullptr && callerRc != rc && real().wglMakeCurrent;
  if (borrow) {
    step(s.rendererContextLeaving);
    const bool made = real().wglMakeCurrent(g_session.dc, rc) != 0;
    if (!made) real().wglMakeCurrent(nullptr, nullptr);
    step(s.rendererContextCurrent, made ? rc : nullptr);
  }
  step(s.releaseEngineModels);
  step(s.resetSequencePlayback);
  step(s.resetHistory);
  step(s.stopActiveTrackerPlugin);
  step(s.stopWiimotes);
  step(s.clearSettingsSaved);
  step(s.saveChangedSettings);
  step(s.releaseStereoTextures);
  step(s.stopNonTrackerPlugins);
  step(s.releaseRenderer);
  step(s.deleteCameraImageTextures);
  if (borrow) {
    step(s.rendererContextLeaving);
    real().wglMakeCurrent(callerDc, callerRc);
    step(s.rendererContextCurrent, callerRc);
  }
}

// Swaps while waiting for the host's first 3D frame, then the one-time initialisation.
void OneTimeInitialisation() {
  Subsystems& s = subsystems();
  g_flags.systemInitialised = 1;
  if (s.initExtensionLoader && s.initExtensionLoader()) step(s.initExtensionLoaderWgl);
  step(s.initRenderingEngine, moduleHandle());
  step(s.createCameraImageTextures);
  step(s.createStereoTextures);
  step(s.chooseRendererShaderSet);
  step(s.resetBasicMenuLights);
  step(s.startNonTrackerPlugins);
  step(s.setHoldModeTracking);
  step(s.activateModeTracker);
  step(s.sendIrSensitivity);
  if (s.bringPlayerWindowToFront) s.bringPlayerWindowToFront(g_table);
}
}  // namespace

StartupFlags& startupFlags() { return g_flags; }
TableOpenChannel& narrowTableChannel() { return g_narrow; }
TableOpenChannel& wideTableChannel() { return g_wide; }

void resetLifecycle() {
  platform::resetContexts();
  g_flags = StartupFlags{};
  g_session = PlaySession{};
  g_narrow = TableOpenChannel{};
  g_wide = TableOpenChannel{};
}

const settings::GlobalBlock& LoadSettingsForPixelFormat() {
  Subsystems& s = subsystems();
  step(s.prepareWiimotes);
  settings::ImportHostSettings();
  if (s.loadSettingsFiles) {
    s.loadSettingsFiles();
  } else {
    // No settings store: a new default profile, whose camera is the host's arcade camera.
    double cam[3];
    settings::hostArcadeCamera(cam);
    settings::liveProfile() = settings::newDefaultProfile(cam, settings::hostSettings().ArcadeMode != 0);
  }
  step(s.loadAnimationFile);
  return settings::globalBlock();
}

void StartTrackingSystem() {
  Subsystems& s = subsystems();
  step(s.startWiimoteConnection);
  settings::ImportHostSettings();
  step(s.loadSettingsFiles);
  // No frame runs for an outside program: the tracker manager gets the screen it is measured
  // against (the host's registry screen and the cabinet) here.
  camera::publishTrackingFacts();
  step(s.loadAnimationFile);
  step(s.menuInit);
  camera::ComputeExpectedArcadeOrientation();
  step(s.solveDisplayTransform);
  step(s.sendIrSensitivity);
  step(s.allocateCameraImageBuffers);
}

void* OnCreateContext(void* dc) {
  Subsystems& s = subsystems();
  void* rc = real().wglCreateContext(dc);
  if (rc == nullptr) return rc;
  step(s.rendererContextCreated, rc);
  // The first free entry: a context created again after a deletion takes the freed place, and no
  // context still in use is overwritten. With all ten entries in use it is not recorded.
  for (int i = 0; i < kMaxContexts; ++i) {
    if (g_table.rc[i] != nullptr || g_table.dc[i] != nullptr) continue;
    g_table.dc[i] = dc;
    g_table.rc[i] = rc;
    if (g_table.pending < kMaxContexts) ++g_table.pending;
    break;
  }
  // The start-up sequence runs once per play session: a backbox or further context created while
  // the session runs leaves its captures, its plug-ins and its frames alone.
  if (beginsSession(dc)) BeginSession(dc, rc);
  return rc;
}

int OnDeleteContext(void* rc) {
  Subsystems& s = subsystems();
  // Decided from the context being deleted, not from the one made current last: the host may
  // delete its backbox while the player's context is current, or with none current.
  const bool endsSession = g_session.rc != nullptr ? rc == g_session.rc : !isRecorded(g_table, rc);
  const int successor = endsSession && g_session.rc != nullptr ? successorOf(rc) : -1;
  if (endsSession) {
    g_flags.firstSwapDone = 0;
    if (g_flags.systemInitialised) EndSession(rc);
    g_flags.systemInitialised = 0;
    g_session = PlaySession{};
    g_session.over = true;
  }
  if (rc != nullptr) {
    for (int i = 0; i < kMaxContexts; ++i) {
      if (g_table.rc[i] != rc) continue;
      g_table.dc[i] = g_table.rc[i] = nullptr;
      if (i == g_table.pending - 1) --g_table.pending;
      break;
    }
  }
  if (successor >= 0) {
    BeginSession(g_table.dc[successor], g_table.rc[successor]);
    compact(g_table);  // its entry first now
  }
  const int deleted = real().wglDeleteContext(rc);
  if (deleted) step(s.rendererContextDeleted, rc);
  return deleted;
}

int OnMakeCurrent(void* dc, void* rc) {
  platform::noteActivation(dc);
  step(subsystems().rendererContextLeaving);
  int result = real().wglMakeCurrent(dc, rc);
  if (result) {
    platform::noteMadeCurrent(dc, rc);
    step(subsystems().rendererContextCurrent, rc);
  }
  return result;
}

int OnSwapBuffers(void* dc) {
  if (g_table.pending > 0) compact(g_table);
  // After the play session: the windows left over are the host's own until the next one starts.
  if (g_session.over) return real().SwapBuffers(dc);
  if (!g_flags.firstSwapDone) {
    real().SwapBuffers(dc);
    step(subsystems().menuInit);
    camera::ComputeExpectedArcadeOrientation();
    step(subsystems().solveDisplayTransform);
    g_flags.firstSwapDone = 1;
    return 0;
  }
  if (!g_flags.systemInitialised) {
    if (g_flags.awaitingHostScene) {
      g_flags.warmupCountdown = 3;
    } else if (g_flags.warmupCountdown > 0) {
      --g_flags.warmupCountdown;
    } else if (roleOf(g_table, dc) == kRoleMain) {
      // What the initialisation makes (textures, programs) belongs to the main window's context:
      // a backbox that swaps first leaves it to the main window's next swap.
      OneTimeInitialisation();
    }
    return real().SwapBuffers(dc);
  }
  EndOfFrame(dc);
  return 1;
}

void OnClear(uint32_t mask) {
  if (mask == gl::kStencilBufferBit) g_flags.awaitingHostScene = 0;
  real().glClear(mask);
}

void OnMultMatrixSeen() { g_flags.awaitingHostScene = 0; }

int ShowCommand(int command, bool playSwitch) {
  constexpr int kSwShow = 5, kSwHide = 0;
  if (g_flags.firstShowPending && command == kSwShow) {
    g_flags.firstShowPending = 0;
    if (playSwitch) return kSwHide;
  }
  return command;
}

bool isCommandFileName(const char* name) {
  return name && std::strncmp(name, "!ZAX", 4) == 0;
}

bool isTableFileName(const char* name) {
  if (!name) return false;
  size_t n = std::strlen(name);
  if (n < 4) return false;
  const char* tail = name + n - 4;
  return std::memcmp(tail, ".fpt", 4) == 0 || std::memcmp(tail, ".FPT", 4) == 0;
}

bool BeforeFileOpen(TableOpenChannel& ch, const char* name, bool playSwitch,
                    void (*hideHostWindows)()) {
  if (ch.guard || !name) return false;
  // The reader's own opens pass straight through, whichever hook (narrow or wide) began the read.
  if (subsystems().tableReaderBusy && subsystems().tableReaderBusy()) return false;
  if (isCommandFileName(name)) {
    step(subsystems().executeCommand, name + 4);
    return true;
  }
  if (isTableFileName(name)) {
    ch.guard = 1;
    // At most 260 characters, never a character cut in two.
    size_t n = 0;
    for (int chars = 0; name[n] && chars < kTablePathCharacters && n < kTablePathSize - 1; ++chars) {
      size_t next = n + 1;
      while (next < kTablePathSize - 1 && (static_cast<unsigned char>(name[next]) & 0xC0) == 0x80) ++next;
      if ((static_cast<unsigned char>(name[next]) & 0xC0) == 0x80) break;  // the character does not fit
      n = next;
    }
    std::memcpy(ch.path, name, n);
    ch.path[n] = '\0';
    if (playSwitch && hideHostWindows) hideHostWindows();
    step(subsystems().readTableFile, static_cast<const char*>(ch.path));
    ch.guard = 0;
  }
  return false;
}

bool playSwitchIn(const char* commandLine) {
  if (!commandLine) return false;
  // Lower-case search without copying; the appended space never matters to the match.
  static const char kPlay[] = "/play";
  for (const char* p = commandLine; *p; ++p) {
    int i = 0;
    while (kPlay[i] && p[i] && (p[i] >= 'A' && p[i] <= 'Z' ? p[i] - 'A' + 'a' : p[i]) == kPlay[i])
      ++i;
    if (!kPlay[i]) return true;
  }
  return false;
}

bool isHostWindowClass(const char* className) {
  if (!className) return false;
  static const char kPrefix[] = "future";
  for (int i = 0; i < 6; ++i) {
    char c = className[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kPrefix[i]) return false;  // also stops at a short name's terminator
  }
  return true;
}

Subsystems& subsystems() {
  static Subsystems s;
  return s;
}

}  // namespace host
