#pragma once
// Command line of the stand-in host. See usageText() for the options.
#include <cstdint>
#include <string>
#include <vector>

#include "standin_frame_order.h"

namespace standin {

struct ShotRequest {
  int frame;
  std::string path;
};

struct KeyEvent {
  int frame;  // sent before the frame is drawn
  int vk;     // virtual-key code
  bool down;
};

// A cue for the simulated Wiimotes' scene, given before the frame is drawn.
struct WiimoteCue {
  int frame;
  std::string cue;
};

// Something the host does before a frame is drawn, during play: a window event, a script's sub
// called from a timer, one more script text, another table opened (standin_play_variants.*).
struct FrameAction {
  int frame;
  std::string what;
};

struct RegistryWrite {
  std::string name;
  std::uint32_t value;
};

// What the host draws in its main window: its table (the default), the renderer scene (one object
// per texture-unit set-up, see standin_renderer_scene.h), the material scene (textures with
// materials, see standin_material_scene.h) or the lit draws of the frame benchmark.
enum class Scene { kTable, kRenderer, kMaterials, kLitDraws };

// The player window: borderless at the registry's size (the default), bordered (a caption and borders
// around a client of that size), or full screen (topmost over the whole monitor).
enum class PlayerWindow { kPopup, kBordered, kFullScreen };

struct Options {
  int frames = 10;  // 0: run until the window is closed
  int frameMs = 0;  // each frame takes at least this long (a paced host), 0 = as fast as it draws
  // --until-file: after the frames, go on drawing until this file exists, at most untilFrames in all
  // (a run that waits for something the module writes, however slow the machine).
  std::string untilFile;
  int untilFrames = 0;
  std::vector<ShotRequest> shots;
  bool shotAfterSwap = false;  // capture the window after SwapBuffers instead of the back buffer before
  // What the window shows just before the host's SwapBuffers (GDI): the picture presented last,
  // which may be one the module presented itself inside the previous frame's swap.
  std::vector<ShotRequest> shownShots;
  std::vector<KeyEvent> keys;
  std::string tracePath;
  std::string tablePath;
  std::string registryScope;
  bool registryReset = false;
  std::vector<RegistryWrite> registryWrites;
  std::vector<std::string> expectModules;
  std::vector<std::string> expectNoModules;
  std::vector<std::string> unloadModules;
  bool camera = false;  // --camera given
  double cameraPos[3] = {0, 0, 0};
  int balls = 1;
  bool backbox = true;
  FrameOrder order;  // the order of the per-frame window calls (standin_frame_order.h)
  std::string wiimoteSim;  // --wiimote-sim: WiimoteSim.dll serves two Wiimotes to the module
  bool wiimoteSimOn = false;
  std::vector<WiimoteCue> wiimoteCues;  // --wiimote-cue, in frame order
  bool fpsLine = true;  // the "Fps: " line, as the simulator's frame-rate display shows it
  bool dmd = false;  // draw the dot-matrix display with the program of SHADERS 514 and 515
  // Its own resources read interleaved: every find first (XML 464, SHADERS 514, 515, 522, 526), then
  // every load, then the reads in reverse order; otherwise one after another (XML, 514, 515).
  bool resourcesInterleaved = false;
  bool resourcesBeforeTable = false;  // read them before the table opens too
  bool bench = false;
  bool benchRuns = false;  // --bench-runs: the timed frames also in runs, intercepted or not
  Scene scene = Scene::kTable;
  int draws = 2000;           // lit draws per frame of the lit-draws scene
  bool ballVariants = false;  // the renderer scene's single-pass balls
  int ballSway = 0;           // the renderer scene's ball: table units it moves every other frame
  bool texturesAtPageStart = false;  // glGenTextures with nothing readable below the names array
  // Its OpenGL contexts' order and number: the backbox's made before the player's, or only before
  // frame backboxAtFrame (after the player's lists are compiled and drawn); a third window with a
  // context of its own; what is current when the backbox's context is deleted; play sessions (the
  // player window's creation to its destruction) in one process.
  enum class BackboxDelete { kOwnCurrent, kPlayerCurrent, kNoneCurrent };
  bool backboxFirst = false;
  int backboxAtFrame = -1;
  bool thirdContext = false;
  BackboxDelete backboxDelete = BackboxDelete::kOwnCurrent;
  int sessions = 1;
  // The table path's bytes are UTF-8 and the table is opened with CreateFileW, so its name may
  // hold any character (a command line in the code page could not carry them all).
  bool tableWide = false;
  bool editorWindow = false;     // an editor window first; the player window after the table opens
  PlayerWindow playerWindow = PlayerWindow::kPopup;
  std::vector<FrameAction> windowEvents;  // minimise, restore, alt-tab, alt-tab-back, resize=WxH
  std::vector<FrameAction> scriptCalls;   // the script's sub NAME, called as a timer's event
  std::vector<FrameAction> scriptTexts;   // one more text parsed by the running engine
  std::vector<FrameAction> secondTables;  // another table opened during play (its script replaces the first)
  bool play = false;  // "/play" anywhere on the command line (any case)
  bool exitAfterPlay = false;
  bool help = false;
};

// Parses argv[1..argc-1]. On failure returns false with a one-line reason in *error.
bool parseOptions(int argc, const char* const* argv, Options* out, std::string* error);

// minimise, restore, alt-tab, alt-tab-back or resize=WxH.
bool windowEventKnown(const std::string& event);

// Virtual-key code for a name ("F1", "LEFT", "A", "0x70", "112"); -1 when unknown.
int virtualKeyFromName(const std::string& name);

const char* usageText();

}  // namespace standin
