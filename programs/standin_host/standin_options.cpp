/*
 * Turns the host's command line into an Options value. parseOptions walks argv once, matching each
 * argument to an option; options with a value take the next argument through its value lambda,
 * which advances the shared index, and numbers go through strict helpers that reject empty text,
 * trailing characters and out-of-range values. After the walk the frame-keyed lists are stably
 * sorted and rules between options are checked; *out is written only on success.
 * virtualKeyFromName and windowEventKnown are also used on their own, and usageText gives the help
 * text.
 */
#include "standin_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace standin {
namespace {

// The cast to unsigned char keeps negative chars out of tolower, which would be undefined.
std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool parseLong(const std::string& text, long long* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  // Base 0: "0x70" is read as hex, "010" as octal (8), anything else as decimal; leading white
  // space is skipped.
  long long v = std::strtoll(text.c_str(), &end, 0);
  // ERANGE from overflow, no digits at all, or any text after the number ("12a") each fail,
  // leaving *out unchanged.
  if (errno != 0 || end == text.c_str() || *end != '\0') return false;
  *out = v;
  return true;
}

bool parseInt(const std::string& text, int lo, int hi, int* out) {
  long long v;
  // The range is checked in long long before narrowing, so "99999999999" fails rather than
  // wrapping into range.
  if (!parseLong(text, &v) || v < lo || v > hi) return false;
  *out = int(v);
  return true;
}

bool parseDouble(const std::string& text, double* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end == text.c_str() || *end != '\0') return false;
  *out = v;
  return true;
}

// "FRAME:REST" with a non-negative frame.
bool splitFrame(const std::string& text, int* frame, std::string* rest) {
  // Splits at the first colon only, so the rest may hold colons: "12:C:\shot.png" gives frame 12
  // and "C:\shot.png".
  size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  if (!parseInt(text.substr(0, colon), 0, 1 << 30, frame)) return false;
  *rest = text.substr(colon + 1);
  return !rest->empty();
}

struct KeyName {
  const char* name;
  int vk;
};
// Several names share a code (RETURN and ENTER, ESC and ESCAPE); searched in order, names compared
// after upper-casing.
constexpr KeyName kKeyNames[] = {
    {"BACK", 0x08},    {"TAB", 0x09},      {"RETURN", 0x0D}, {"ENTER", 0x0D},  {"SHIFT", 0x10},
    {"CONTROL", 0x11}, {"CTRL", 0x11},     {"MENU", 0x12},   {"ALT", 0x12},    {"PAUSE", 0x13},
    {"ESCAPE", 0x1B},  {"ESC", 0x1B},      {"SPACE", 0x20},  {"PRIOR", 0x21},  {"PAGEUP", 0x21},
    {"NEXT", 0x22},    {"PAGEDOWN", 0x22}, {"END", 0x23},    {"HOME", 0x24},   {"LEFT", 0x25},
    {"UP", 0x26},      {"RIGHT", 0x27},    {"DOWN", 0x28},   {"INSERT", 0x2D}, {"DELETE", 0x2E},
    {"LSHIFT", 0xA0},  {"RSHIFT", 0xA1},   {"LCONTROL", 0xA2}, {"RCONTROL", 0xA3},
    {"ADD", 0x6B},     {"SUBTRACT", 0x6D}, {"MULTIPLY", 0x6A}, {"DIVIDE", 0x6F},
};

}  // namespace

int virtualKeyFromName(const std::string& name) {
  // Upper-cased first, so names match in any case.
  std::string n = upper(name);
  if (n.empty()) return -1;
  // A single letter or digit is its own upper-case character code: "a" gives 65, and "5" gives 53,
  // not code 5.
  if (n.size() == 1 && (std::isalpha(static_cast<unsigned char>(n[0])) || std::isdigit(static_cast<unsigned char>(n[0]))))
    return n[0];
  // Only "F1" to "F24" take this path, F1 giving 0x70 and F24 0x87; a lone "F" was already taken
  // as a letter, and "F0" or "F25" fall through to the table and the number.
  if (n[0] == 'F' && n.size() <= 3) {
    int k;
    if (parseInt(n.substr(1), 1, 24, &k)) return 0x70 + k - 1;
  }
  // NUMPAD0 to NUMPAD9 give 0x60 to 0x69.
  if (n.rfind("NUMPAD", 0) == 0 && n.size() == 7 && std::isdigit(static_cast<unsigned char>(n[6])))
    return 0x60 + (n[6] - '0');
  for (const KeyName& k : kKeyNames)
    if (n == k.name) return k.vk;
  int code;
  // Last, a plain code from 1 to 254 in any base parseLong reads, such as "112" or "0x70".
  if (parseInt(name, 1, 254, &code)) return code;
  return -1;
}

bool windowEventKnown(const std::string& e) {
  if (e == "minimise" || e == "restore" || e == "alt-tab" || e == "alt-tab-back") return true;
  int w = 0, h = 0;
  // sscanf returns 2 only when both the width and the height were read; each must lie from 16 to
  // 8192.
  return std::sscanf(e.c_str(), "resize=%dx%d", &w, &h) == 2 && w >= 16 && h >= 16 && w <= 8192 && h <= 8192;
}

// Options are applied in command-line order, so for a field set by two options (--frames and
// --bench, --open and --table) the last one given wins.
bool parseOptions(int argc, const char* const* argv, Options* out, std::string* error) {
  // Built locally and copied to *out only at the end, so a failed parse leaves the caller's
  // Options as they were.
  Options o;
  auto fail = [&](const std::string& why) {
    *error = why;
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // The slash options are compared in lower case, so "/PLAY" works; every dash option must match
    // exactly.
    std::string la = lower(a);
    // Takes the next argument as this option's value and advances i past it, so it is not read as
    // an option; false when none is left.
    auto value = [&](std::string* v) {
      if (i + 1 >= argc) return false;
      *v = argv[++i];
      return true;
    };
    std::string v;
    if (la == "/play") {
      o.play = true;
    } else if (la == "/exit") {
      o.exitAfterPlay = true;
    } else if (la == "/forcephysic") {
      // honoured by the module; the host itself has nothing to do
    } else if (la == "/open") {
      if (!value(&o.tablePath)) return fail("/open needs a table path");
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--frames") {
      if (!value(&v) || !parseInt(v, 0, 1 << 30, &o.frames)) return fail("--frames needs a count (0 = until closed)");
    } else if (a == "--until-file") {
      if (!value(&v) || !splitFrame(v, &o.untilFrames, &o.untilFile) || o.untilFrames <= 0)
        return fail("--until-file needs MAX:PATH (MAX frames in all at most)");
    } else if (a == "--frame-ms") {
      if (!value(&v) || !parseInt(v, 0, 10000, &o.frameMs)) return fail("--frame-ms needs milliseconds (0 to 10000)");
    } else if (a == "--bench") {
      // A bench run needs at least one frame, unlike --frames, where 0 means until the window is
      // closed.
      if (!value(&v) || !parseInt(v, 1, 1 << 30, &o.frames)) return fail("--bench needs a frame count");
      o.bench = true;
    } else if (a == "--bench-runs") {
      o.benchRuns = true;
    } else if (a == "--shot") {
      ShotRequest s;
      if (!value(&v) || !splitFrame(v, &s.frame, &s.path)) return fail("--shot needs FRAME:PATH.png");
      o.shots.push_back(s);
    } else if (a == "--shot-shown") {
      ShotRequest s;
      if (!value(&v) || !splitFrame(v, &s.frame, &s.path)) return fail("--shot-shown needs FRAME:PATH.png");
      o.shownShots.push_back(s);
    } else if (a == "--shot-after-swap") {
      o.shotAfterSwap = true;
    } else if (a == "--key" || a == "--key-down" || a == "--key-up") {
      int frame;
      std::string name;
      if (!value(&v) || !splitFrame(v, &frame, &name)) return fail(a + " needs FRAME:KEY");
      int vk = virtualKeyFromName(name);
      if (vk < 0) return fail("unknown key name '" + name + "'");
      // One press becomes a down before frame F and an up before F + 1: "--key 5:A" gives {5, 65,
      // down} and {6, 65, up}; F is at most 2^30, so F + 1 cannot overflow.
      if (a == "--key") {
        o.keys.push_back({frame, vk, true});
        o.keys.push_back({frame + 1, vk, false});
      } else {
        o.keys.push_back({frame, vk, a == "--key-down"});
      }
    } else if (a == "--trace") {
      if (!value(&o.tracePath)) return fail("--trace needs a file path");
    } else if (a == "--table") {
      if (!value(&o.tablePath)) return fail("--table needs a table path");
    } else if (a == "--registry-scope") {
      if (!value(&o.registryScope) || o.registryScope.empty() ||
          o.registryScope.find_first_of("\\/") != std::string::npos)
        return fail("--registry-scope needs a name without slashes");
    } else if (a == "--reg-reset") {
      o.registryReset = true;
    } else if (a == "--reg") {
      if (!value(&v)) return fail("--reg needs NAME=VALUE");
      size_t eq = v.find('=');
      long long n;
      // The name is everything before the first '='; the value may be signed or unsigned 32-bit,
      // so both -1 and 4294967295 are accepted and both become 0xFFFFFFFF.
      if (eq == std::string::npos || eq == 0 || !parseLong(v.substr(eq + 1), &n) || n < -2147483648LL ||
          n > 4294967295LL)
        return fail("--reg needs NAME=VALUE with a 32-bit number, got '" + v + "'");
      o.registryWrites.push_back({v.substr(0, eq), std::uint32_t(n)});
    } else if (a == "--expect-module") {
      if (!value(&v) || v.empty()) return fail("--expect-module needs a module name");
      o.expectModules.push_back(v);
    } else if (a == "--expect-no-module") {
      if (!value(&v) || v.empty()) return fail("--expect-no-module needs a module name");
      o.expectNoModules.push_back(v);
    } else if (a == "--unload-module") {
      if (!value(&v) || v.empty()) return fail("--unload-module needs a module name");
      o.unloadModules.push_back(v);
    } else if (a == "--camera") {
      if (!value(&v)) return fail("--camera needs X,Y,Z");
      // c2 is the second comma, or npos when there are fewer than two; any further comma lands in
      // Z and makes it fail to parse.
      size_t c1 = v.find(','), c2 = c1 == std::string::npos ? c1 : v.find(',', c1 + 1);
      if (c2 == std::string::npos || !parseDouble(v.substr(0, c1), &o.cameraPos[0]) ||
          !parseDouble(v.substr(c1 + 1, c2 - c1 - 1), &o.cameraPos[1]) ||
          !parseDouble(v.substr(c2 + 1), &o.cameraPos[2]))
        return fail("--camera needs X,Y,Z, got '" + v + "'");
      // Rejects a camera whose X and Z are both 0.
      if (o.cameraPos[0] == 0 && o.cameraPos[2] == 0) return fail("--camera must not look straight down");
      o.camera = true;
    } else if (a == "--balls") {
      if (!value(&v) || !parseInt(v, 0, 8, &o.balls)) return fail("--balls needs a count from 0 to 8");
    } else if (a == "--no-backbox") {
      o.backbox = false;
    } else if (const int order = parseFrameOrderOption(argc, argv, &i, &o.order, error); order != 0) {
      if (order < 0) return false;
    } else if (a == "--scene") {
      if (!value(&v)) return fail("--scene needs table, renderer, materials or lit-draws");
      if (v == "table") o.scene = Scene::kTable;
      else if (v == "renderer") o.scene = Scene::kRenderer;
      else if (v == "materials") o.scene = Scene::kMaterials;
      else if (v == "lit-draws") o.scene = Scene::kLitDraws;
      else return fail("--scene needs table, renderer, materials or lit-draws, got '" + v + "'");
    } else if (a == "--draws") {
      if (!value(&v) || !parseInt(v, 1, 100000, &o.draws)) return fail("--draws needs a count from 1 to 100000");
    } else if (a == "--textures-at-page-start") {
      o.texturesAtPageStart = true;
    } else if (a == "--ball-variants") {
      o.ballVariants = true;
    } else if (a == "--ball-sway") {
      if (!value(&v) || !parseInt(v, 1, 400, &o.ballSway)) return fail("--ball-sway needs table units from 1 to 400");
    } else if (a == "--wiimote-sim") {
      if (!value(&o.wiimoteSim)) return fail("--wiimote-sim needs a settings (\"\" for fixed dots)");
      o.wiimoteSimOn = true;
    } else if (a == "--wiimote-cue") {
      WiimoteCue c;
      if (!value(&v) || !splitFrame(v, &c.frame, &c.cue) || c.cue.empty())
        return fail("--wiimote-cue needs FRAME:CUE");
      o.wiimoteCues.push_back(c);
    } else if (a == "--dmd") {
      o.dmd = true;
    } else if (a == "--no-fps-line") {
      o.fpsLine = false;
    } else if (a == "--table-wide") {
      o.tableWide = true;
    } else if (a == "--editor-window") {
      o.editorWindow = true;
    } else if (a == "--player-window") {
      if (!value(&v) || (v != "bordered" && v != "popup" && v != "fullscreen"))
        return fail("--player-window needs popup, bordered or fullscreen");
      // Only the three checked words reach here, so anything not bordered or fullscreen is popup.
      o.playerWindow = v == "bordered" ? PlayerWindow::kBordered
                       : v == "fullscreen" ? PlayerWindow::kFullScreen
                                           : PlayerWindow::kPopup;
    } else if (a == "--window-event" || a == "--script-call" || a == "--script-text" || a == "--second-table") {
      FrameAction x;
      if (!value(&v) || !splitFrame(v, &x.frame, &x.what)) return fail(a + " needs FRAME:VALUE");
      if (a == "--window-event" && !windowEventKnown(x.what))
        return fail("--window-event needs minimise, restore, alt-tab, alt-tab-back or resize=WxH, got '" + x.what + "'");
      // All four options share the FRAME:VALUE form and differ only in the list they fill; only
      // window events have their value checked.
      std::vector<FrameAction>& list = a == "--window-event" ? o.windowEvents
                                       : a == "--script-call" ? o.scriptCalls
                                       : a == "--script-text" ? o.scriptTexts
                                                              : o.secondTables;
      list.push_back(x);
    } else if (a == "--resources-interleaved") {
      o.resourcesInterleaved = true;
    } else if (a == "--resources-before-table") {
      o.resourcesBeforeTable = true;
    } else if (a == "--backbox-context") {
      int f = -1;
      // Accepts exactly "first" or "frame:F" with F from 1; for "first" f stays -1.
      if (!value(&v) || !(v == "first" || (v.rfind("frame:", 0) == 0 && parseInt(v.substr(6), 1, 1 << 30, &f))))
        return fail("--backbox-context needs first or frame:F (F from 1)");
      // The two forms exclude each other: "frame:F" clears backboxFirst and "first" leaves
      // backboxAtFrame at -1.
      o.backboxFirst = v == "first";
      o.backboxAtFrame = f;
    } else if (a == "--third-context") {
      o.thirdContext = true;
    } else if (a == "--backbox-delete") {
      if (!value(&v)) return fail("--backbox-delete needs own, player or none");
      if (v == "own") o.backboxDelete = Options::BackboxDelete::kOwnCurrent;
      else if (v == "player") o.backboxDelete = Options::BackboxDelete::kPlayerCurrent;
      else if (v == "none") o.backboxDelete = Options::BackboxDelete::kNoneCurrent;
      else return fail("--backbox-delete needs own, player or none, got '" + v + "'");
    } else if (a == "--sessions") {
      if (!value(&v) || !parseInt(v, 1, 16, &o.sessions)) return fail("--sessions needs a count from 1 to 16");
    } else {
      return fail("unknown option '" + a + "'");
    }
  }
  // stable_sort keeps the command-line order among equal frames, so "--key-down 3:A --key-up 3:A"
  // stays down then up.
  for (auto* list : {&o.windowEvents, &o.scriptCalls, &o.scriptTexts, &o.secondTables})
    std::stable_sort(list->begin(), list->end(), [](const FrameAction& x, const FrameAction& y) { return x.frame < y.frame; });
  std::stable_sort(o.keys.begin(), o.keys.end(), [](const KeyEvent& x, const KeyEvent& y) { return x.frame < y.frame; });
  std::stable_sort(o.wiimoteCues.begin(), o.wiimoteCues.end(),
                   [](const WiimoteCue& x, const WiimoteCue& y) { return x.frame < y.frame; });
  // These checks run after every argument is read, so the options they relate may come in any
  // order.
  if (!o.wiimoteCues.empty() && !o.wiimoteSimOn) return fail("--wiimote-cue needs --wiimote-sim");
  // o.frames is nonzero after --bench too, which also satisfies this check.
  if (o.sessions > 1 && o.frames == 0) return fail("--sessions needs a frame count per session");
  if (o.sessions > 1 && !o.unloadModules.empty()) return fail("--unload-module needs a single session");
  if ((o.backboxFirst || o.backboxAtFrame >= 0) && !o.backbox) return fail("--backbox-context needs the backbox");
  if (o.benchRuns && !o.bench) return fail("--bench-runs needs --bench");
  *out = o;
  return true;
}

const char* usageText() {
  // Built once on the first call, joining the shared kFrameOrderUsage between the two literal
  // parts; the static string keeps the returned pointer valid for the rest of the program.
  static const std::string text = std::string("usage: FuturePinball.exe [options]\n"
         "  (options in the environment variable FUTUREPINBALL_STANDIN_OPTIONS come first)\n"
         "  /play                 start playing at once (any case, anywhere on the line)\n"
         "  /open PATH, --table PATH  open a table file (CreateFileA, ReadFile, CloseHandle)\n"
         "  --frames N            frames to draw, 0 = until the window is closed (default 10)\n"
         "  --frame-ms MS         each frame takes at least MS milliseconds (a paced host)\n"
         "  --until-file MAX:PATH after the frames, go on until PATH exists, MAX frames in all at most\n"
         "  --shot F:PATH         write a PNG of the main window at frame F (repeatable)\n"
         "  --shot-after-swap     capture what the window shows after SwapBuffers (GDI) instead of\n"
         "                        reading the back buffer before it\n"
         "  --shot-shown F:PATH   write a PNG of what the main window shows (GDI) at frame F just\n"
         "                        before the host's SwapBuffers: the picture presented last (repeatable,\n"
         "                        independent of --shot)\n"
         "  --key F:KEY           press KEY before frame F, release it before frame F+1\n"
         "  --key-down F:KEY, --key-up F:KEY   single key transitions (KEY: F1, LEFT, A, 0x70, ...)\n"
         "  --trace PATH          write the trace of what OpenGL received\n"
         "  --registry-scope NAME give this process its own HKCU (under Software\\ZAX stand-in\\NAME)\n"
         "  --reg-reset           delete the host's registry key before writing and reading it\n"
         "  --reg NAME=VALUE      write a DWORD into Software\\Future Pinball\\GamePlayer first\n"
         "  --expect-module NAME  fail unless NAME is loaded when the host starts\n"
         "  --expect-no-module NAME  fail if NAME is loaded when the host starts\n"
         "  --unload-module NAME  after the last frame unload NAME, check it is gone, draw one more frame\n"
         "  --camera X,Y,Z        position of the host's perspective camera\n"
         "  --balls N             balls on the table, 0..8 (default 1)\n"
         "  --no-backbox          no secondary (backbox) window\n"
         "  --backbox-context first|frame:F  the backbox's context made before the player's, or\n"
         "                        only before frame F of each session (default: after the player's)\n"
         "  --third-context       a third window with its own context, cleared and swapped each\n"
         "                        frame, deleted first\n"
         "  --backbox-delete own|player|none  what is current when the backbox's context is\n"
         "                        deleted: its own (default), the player's, none\n"
         "  --sessions N          N play sessions, each from the player window's creation to its\n"
         "                        destruction, --frames frames each, numbered on from the last\n"
         ) + kFrameOrderUsage + std::string(
         "  --wiimote-sim SETTINGS    load WiimoteSim.dll: two simulated Wiimotes for ZAX.dll; SETTINGS: lose=D@MS,\n"
         "                        path=FILE leds=N sep=MM noise=PX drop=P, boards=MS, aspect=R, cued (see README)\n"
         "  --wiimote-cue F:CUE   before frame F the simulated scene shows: mark=K (an LED at display\n"
         "                        mark K), path (the head path from its start) or hide; every shot then\n"
         "                        traces the head path's time\n"
         "  --no-fps-line         play without the \"Fps: \" line (the simulator's frame-rate display off)\n"
         "  --dmd                 draw the dot-matrix display (top right) with the shader program\n"
         "                        built from the resources SHADERS 514 and 515 as they were read\n"
         "  --table-wide          the table path's bytes are UTF-8; the table is opened with CreateFileW\n"
         "  --editor-window       an editor window (class FuturePinballEditor) shown first; the player\n"
         "                        window is made after the table opens (with /play the module hides the editor)\n"
         "  --player-window KIND  popup (default, the registry's size), bordered (caption and borders\n"
         "                        around a client of the registry's size) or fullscreen (topmost over\n"
         "                        the monitor, whose size the registry's must be)\n"
         "  --window-event F:EVENT  before frame F: minimise, restore, alt-tab (another program's window\n"
         "                        comes to the front), alt-tab-back, resize=WxH (client size; the host\n"
         "                        sets its viewport to it) (repeatable)\n"
         "  --script-call F:SUB   before frame F call the script's SUB, as a timer's event (repeatable)\n"
         "  --script-text F:TEXT  before frame F the running engine parses TEXT as well (repeatable)\n"
         "  --second-table F:PATH before frame F open another table and run its script in a new engine\n"
         "  --resources-interleaved   find XML 464 and SHADERS 514, 515, 522 and 526 first, then load\n"
         "                        them all, then read them in reverse order (default: one by one)\n"
         "  --resources-before-table  read them before the table opens too (the trace has both reads)\n"
         "  --scene NAME          table (default), renderer (one object per texture-unit set-up,\n"
         "                        lights 0-7, the three-pass ball, a reflection pass, a group list;\n"
         "                        the trace names each object's key and program), materials (tiles\n"
         "                        whose textures have materials by name or by the table script's\n"
         "                        '[ZAX] lines, beside the same tiles without) or lit-draws\n"
         "  --draws N             lit draws per frame of the lit-draws scene (default 2000)\n"
         "  --ball-variants       renderer scene: also the single-pass balls (clean, reflection only,\n"
         "                        reflection and dirt); meant for RotateDegrees 0, where no ball\n"
         "                        passes are merged\n"
         "  --ball-sway UNITS     renderer scene: the ball moves UNITS along the table (z) on odd frames\n"
         "                        and back on even ones (a moving ball); the trace names the other\n"
         "                        place as the object ball-away\n"
         "  --textures-at-page-start  also call glGenTextures with the names array at the start of a\n"
         "                        page below which nothing is readable (reserved, then no-access)\n"
         "  --bench N             draw N frames as fast as possible and print the mean frame time,\n"
         "                        the host thread's CPU time per frame, the host's GL calls per frame,\n"
         "                        the resident memory and the bytes in use in the Windows heaps\n"
         "  --bench-runs          with --bench: also the timed frames in runs by whether opengl32's\n"
         "                        glCallList is intercepted at their start (a module that takes its\n"
         "                        interceptions off and puts them back in blocks of frames)\n"
         "exit codes: 0 ok, 1 a check failed, 2 bad command line, 3 window or OpenGL failure,\n"
         "            4 file failure (trace, table, screenshot)\n");
  return text.c_str();
}

}  // namespace standin
