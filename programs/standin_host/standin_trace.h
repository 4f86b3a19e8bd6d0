#pragma once
// The stand-in host's trace: a text file, one record per line, words separated by single spaces.
//
//   standin-trace 1
//   cmdline <the process command line>
//   module <name> <1|0>             loaded when the host's code started (ZAX.dll and every name
//                                   given to --expect-module / --expect-no-module / --unload-module)
//   registry <ValueName> <number>   the seven GamePlayer values as the host read them
//   mode <arcade|perspective>       arcade when ArcadeMode is non-zero
//   camera <x> <y> <z>              the camera position the host views from
//   shown <1|0>                     main window visible right after the host's ShowWindow(SW_SHOW)
//   table <bytes> <path>            table file opened and read with CreateFileA/ReadFile/CloseHandle
//   script parse <UTF-16 length> <HRESULT, 8 hex digits>   the table's script handed to the
//                                   VBScript engine (created with CoCreateInstance, CLSID_VBScript,
//                                   IActiveScriptParse32) and run; "script none <reason>" when the
//                                   table has no readable script, "script engine <HRESULT>" when
//                                   the engine could not be created
//   script report <name> <value>    the script's StandIn.Report name, value (value as text)
//   script event <sub> <HRESULT>    the script's FuturePinball_BeginPlay, called after it ran
//   script error <line> <scode, 8 hex digits> [<description>]   an error the engine reported
//   resource <type> <number> <bytes> <checksum>   the host's own resources as it read them with
//                                   FindResourceA(NULL, ...)/LoadResource/LockResource/
//                                   SizeofResource after the table: XML 464, SHADERS 514, SHADERS 515;
//                                   checksum = resourceChecksum of the bytes (8 hex digits), or
//                                   "missing" in place of bytes and checksum when a call failed
//   gl <renderer string>
//   font <ascent> <descent> <advance of "M"> <face>   the glyph atlas: ascent and descent in
//                                   texels (two per font unit), the advance in font units, the face
//                                   GDI drew it with
//   dmd program <name>              with --dmd: the program built from SHADERS 514 and 515
//   texture <name> <image name>     every texture the host created, image name "-" when none
//   texture <name> page-start <reserved|noaccess>   with --textures-at-page-start: a texture
//                                   generated with nothing readable below its names array
//   list <object> <list name>       every display list the host compiled for a table object
//   object <name> <list> <key> <program> <x0> <y0> <x1> <y1>
//                                   --scene renderer, in every frame with a --shot (else the first):
//                                   one record per object as it is
//                                   drawn; key = what a renderer following the host's texture units,
//                                   lighting and ball sequence computes (8 hex digits; "-" for an
//                                   unlit draw, which stays the host's own), program = the program
//                                   that key chooses ("fixed" unlit, "invisible" fully transparent);
//                                   x0..y1 = a window rectangle (x right, y up, inclusive) that
//                                   lies inside the object
//   frame <n> visible <0|1> foreground <0|1> projection <16 floats> modelview <16 floats>
//         light0 <4 floats>         (one line) matrices read back just before the playfield list
//                                   is called; light0 = GL_POSITION of light 0 in eye space
//   swap <main|backbox> <1|0>       SwapBuffers' result after each frame's draw, in call order
//   shot <frame> <path>
//   shot-shown <frame> <path>       a --shot-shown picture, taken before the frame's swap
//   key <frame> <vk> <down|up> <GetAsyncKeyState right after sending, 4 hex digits>
//   unload <name> <ok|failed>
//   unload-held <name> <ms>         how long the module stayed loaded after the host let go of it
//                                   (0: it went at once; more: its own threads held it)
//   wiimote-sim cue <frame> <cue> <0|-1>   a --wiimote-cue given before the frame, and the answer
//   wiimote-sim shot <frame> path-ms <t>   with --wiimote-sim, after each frame with a shot: the
//                                   time on the simulated head path then (-1 when not followed)
//   bench frames <n> timed <n> mean_ms <ms> cpu_ms <ms> host_gl_calls <n> rss_mb <MB> peak_rss_mb <MB>
//                                   with --bench: frames drawn and timed (after the warm-up), mean
//                                   frame time, the host thread's CPU time per frame, and the GL calls
//                                   the host made per frame for the lit-draws scene
//   bench-run hooks <1|0> first <frame> frames <n> cpu_ms <ms> wall_ms <ms>
//                                   with --bench-runs, after the warm-up: a run of frames at whose
//                                   start opengl32's glCallList was intercepted (1) or not (0), its
//                                   first frame, and over its frames but the first and the last:
//                                   their number, the host thread's CPU time and the wall time
//                                   per frame
//   end <frames drawn>              written last; missing when the host failed
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace standin {

// FNV-1a (32 bits) of the bytes, the checksum of the trace's resource records.
inline unsigned resourceChecksum(const void* data, size_t size) {
  unsigned h = 2166136261u;
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

struct TraceFrame {
  int frame = -1;
  int visible = 0;
  int foreground = 0;
  std::array<float, 16> projection{};
  std::array<float, 16> modelview{};
  std::array<float, 4> light0{};
};

struct Trace {
  std::multimap<std::string, std::string> records;  // record word -> rest of the line (not frames)
  std::vector<TraceFrame> frames;
  bool ended = false;
  int endFrames = -1;

  // Rest of the first record with this word, or "" when absent.
  std::string first(const std::string& word) const {
    auto it = records.find(word);
    return it == records.end() ? std::string() : it->second;
  }
  bool has(const std::string& word, const std::string& rest) const {
    auto range = records.equal_range(word);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second == rest) return true;
    return false;
  }
};

// Parses a trace; false when the file is unreadable or a frame record is malformed.
inline bool readTrace(const std::string& path, Trace* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot open " + path;
    return false;
  }
  Trace t;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t sp = line.find(' ');
    std::string word = line.substr(0, sp);
    std::string rest = sp == std::string::npos ? std::string() : line.substr(sp + 1);
    if (word == "frame") {
      std::istringstream s(rest);
      TraceFrame f;
      std::string k1, k2, k3, k4, k5;
      s >> f.frame >> k1 >> f.visible >> k2 >> f.foreground >> k3;
      for (float& v : f.projection) s >> v;
      s >> k4;
      for (float& v : f.modelview) s >> v;
      s >> k5;
      for (float& v : f.light0) s >> v;
      if (!s || k1 != "visible" || k2 != "foreground" || k3 != "projection" || k4 != "modelview" ||
          k5 != "light0") {
        *error = "malformed frame record at line " + std::to_string(lineNo);
        return false;
      }
      t.frames.push_back(f);
    } else if (word == "end") {
      t.ended = true;
      t.endFrames = std::atoi(rest.c_str());
    } else if (!word.empty()) {
      t.records.emplace(word, rest);
    }
  }
  *out = std::move(t);
  return true;
}

}  // namespace standin
