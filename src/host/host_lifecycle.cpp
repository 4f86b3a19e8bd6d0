#include "host/host_lifecycle.h"

#include <cstring>
#include <string>

#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "camera/camera_three_point.h"
#include "host/host_frame.h"
#include "host/host_guarded.h"
#include "host/host_module.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree.h"
#include "platform/platform_gl.h"
#include "plugins/plugin_loader.h"
#include "render/render_draw.h"
#include "render/render_models.h"
#include "render/render_stereo.h"
#include "settings/settings_host.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "settings/settings_writer.h"
#include "table/table_reader.h"
#include "table/table_sequence.h"
#include "tracking/tracking_cam_images.h"
#include "tracking/tracking_hold_mode.h"
#include "tracking/tracking_manager.h"
#include "tracking/tracking_sample_history.h"
#include "tracking/tracking_wiimote_pair.h"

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
LifecycleEntries g_entries;
// Set once the settings files have been loaded for a pixel format: a table opened after that
// (another table in the same play session) loads its own profile and sequence file then.
bool g_settingsLoaded = false;

bool isPlayerWindow(void* dc) { return g_entries.isPlayerWindow && g_entries.isPlayerWindow(dc); }

// The global settings and the table's profile, for the host's registry view and the table read last.
void loadSettingsFiles() {
  g_settingsLoaded = true;
  settings::HostView view;
  settings::hostArcadeCamera(view.arcadeCamera);
  view.arcadeMode = settings::hostSettings().ArcadeMode != 0;
  settings::setHostView(view);
  settings::setTableName(table::tableName().c_str());
  settings::loadGlobalSettings();
  settings::loadTableSettings();
}

// The table file the host opens: its dimensions and backbox picture reach the camera.
void readTableFile(const char* path) {
  const std::string before = table::tableName();
  table::ReadTableFile(path);
  const table::TableValues& v = table::tableValues();
  camera::setTableDimensions(v.width, v.length, v.glassB, v.glassA);
  camera::setBackboxPictureSize(v.backboxWidth, v.backboxHeight);
  settings::setTableName(table::tableName().c_str());
  // The previous table's profile must not be saved under this table's name, nor played with it.
  if (g_settingsLoaded && table::tableName() != before) {
    settings::loadTableSettings();
    hud::loadTableSequenceFile();
  }
}

// A command file opened by a table script: nothing thrown may reach the script engine's file open.
void executeCommand(const char* text) {
  try {
    render::executeModelCommand(text);
  } catch (...) {
  }
}

// The three-point setup and the display transform from the calibration as loaded, not forced.
void solveDisplayTransform() {
  camera::SolveFromCameraDots(false);
  camera::SolveFromRawPoints(false);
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
  const bool titled = isPlayerWindow(dc);
  if (g_session.rc == nullptr) return true;
  return titled && !g_session.playerTitle && !g_flags.systemInitialised;
}

void BeginSession(void* dc, void* rc) {
  g_session = PlaySession{dc, rc, isPlayerWindow(dc), false};
  g_flags.awaitingHostScene = 1;
  g_flags.warmupCountdown = 3;  // a later session waits as long as the first
  g_flags.systemInitialised = 0;
  g_flags.firstSwapDone = 0;
  render::resetRendererFrameData();
}

// The player window's context that outlives the one being deleted (the host made a new one
// before letting the old one go): the next session plays in it.
int successorOf(void* rc) {
  for (int i = 0; i < kMaxContexts; ++i) {
    if (g_table.rc[i] == nullptr || g_table.rc[i] == rc) continue;
    if (g_table.dc[i] == g_session.dc || isPlayerWindow(g_table.dc[i])) return i;
  }
  return -1;
}

// Releases what the session started, in the player window's context: the release deletes
// OpenGL objects in the current context, which may be the backbox's or none when the host deletes
// the player's context.
void EndSession(void* rc) {
  void* callerDc = nullptr;
  void* callerRc = nullptr;
  platform::lastMadeCurrent(callerDc, callerRc);
  const bool borrow = g_session.rc == rc && rc != nullptr && callerRc != rc && real().wglMakeCurrent;
  if (borrow) {
    render::rendererContextLeaving();
    const bool made = real().wglMakeCurrent(g_session.dc, rc) != 0;
    if (!made) real().wglMakeCurrent(nullptr, nullptr);
    render::rendererContextCurrent(made ? rc : nullptr);
  }
  ReleaseEngineModels();
  table::resetSequencePlayback();
  tracking::ResetHistory();
  guarded<tracking::stopActiveTrackerPlugin>();
  tracking::stopWiimotes();  // the Wiimote threads end with play, never at the unload
  settings::settingsSaved = false;
  // The calibration files and the global settings file are written before the host goes on (it
  // may be quitting).
  settings::saveChangedFiles();
  settings::flushPendingSaves();
  render::ReleaseStereoTextures();
  guarded<plugins::StopNonTrackerPlugins>();
  render::releaseRenderer();
  tracking::ReleaseCamImages();
  if (borrow) {
    render::rendererContextLeaving();
    real().wglMakeCurrent(callerDc, callerRc);
    render::rendererContextCurrent(callerRc);
  }
}

// Swaps while waiting for the host's first 3D frame, then the one-time initialisation.
void OneTimeInitialisation() {
  const LifecycleEntries& e = g_entries;
  g_flags.systemInitialised = 1;
  if (e.initExtensionLoader && e.initExtensionLoader() && e.initExtensionLoaderWgl) e.initExtensionLoaderWgl();
  StartRenderingEngine(moduleHandle());
  tracking::CreateCamImageTextures();
  render::StartStereoOutput();
  guarded<render::initialiseRenderer>();  // chooses the shader set
  hud::resetBasicMenuProxies();
  guarded<plugins::StartNonTrackerPlugins>();  // also resets the head-sample history
  tracking::setHoldMode(0);
  tracking::ActivateModeTracker();
  tracking::ApplySensitivity(true);
  if (e.bringPlayerWindowToFront) e.bringPlayerWindowToFront(g_table);
}
}  // namespace

StartupFlags& startupFlags() { return g_flags; }
LifecycleEntries& lifecycleEntries() { return g_entries; }
TableOpenChannel& narrowTableChannel() { return g_narrow; }
TableOpenChannel& wideTableChannel() { return g_wide; }

void resetLifecycle() {
  platform::resetContexts();
  g_flags = StartupFlags{};
  g_session = PlaySession{};
  g_narrow = TableOpenChannel{};
  g_wide = TableOpenChannel{};
  g_settingsLoaded = false;
}

void StartRenderingEngine(void* module) {
  if (g_entries.startRenderingEngine)
    render::reportEngineStart(g_entries.startRenderingEngine(module, settings::moduleFolder()));
}

void ReleaseEngineModels() {
  render::releaseModels();
  if (g_entries.releaseEngineModels) g_entries.releaseEngineModels();
}

const settings::GlobalBlock& LoadSettingsForPixelFormat() {
  tracking::StartConnecting();  // the Wiimote layer first
  settings::ImportHostSettings();
  loadSettingsFiles();
  hud::loadTableSequenceFile();
  return settings::globalBlock();
}

void StartTrackingSystem() {
  tracking::StartConnecting();
  settings::ImportHostSettings();
  loadSettingsFiles();
  // No frame runs for an outside program: the tracker manager gets the screen it is measured
  // against (the host's registry screen and the cabinet) here.
  camera::publishTrackingFacts();
  hud::loadTableSequenceFile();
  hud::menuInit();
  camera::ComputeExpectedArcadeOrientation();
  solveDisplayTransform();
  tracking::ApplySensitivity(true);
  tracking::AllocateCamImageBuffers();  // the four plug-in camera images
}

void* OnCreateContext(void* dc) {
  void* rc = real().wglCreateContext(dc);
  if (rc == nullptr) return rc;
  // The renderer keeps its capture and texture catalogue per context.
  render::rendererContextCreated(rc);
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
  if (deleted) {
    ForgetPendingClear(rc);
    render::rendererContextDeleted(rc);
  }
  return deleted;
}

int OnMakeCurrent(void* dc, void* rc) {
  platform::noteActivation(dc);
  render::rendererContextLeaving();
  int result = real().wglMakeCurrent(dc, rc);
  if (result) {
    platform::noteMadeCurrent(dc, rc);
    render::rendererContextCurrent(rc);
  }
  return result;
}

int OnSwapBuffers(void* dc) {
  if (g_table.pending > 0) compact(g_table);
  // After the play session: the windows left over are the host's own until the next one starts.
  if (g_session.over) return real().SwapBuffers(dc);
  if (!g_flags.firstSwapDone) {
    real().SwapBuffers(dc);
    hud::menuInit();  // the home list of the current camera mode, the menu hidden
    camera::ComputeExpectedArcadeOrientation();
    solveDisplayTransform();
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
  OnClearPending(mask);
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
  if (table::readerOwnsFileOpen()) return false;
  if (isCommandFileName(name)) {
    executeCommand(name + 4);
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
    readTableFile(ch.path);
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

}  // namespace host
