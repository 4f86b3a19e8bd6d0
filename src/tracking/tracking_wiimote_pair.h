#pragma once
// The camera pair of two Wiimotes: which Wiimote is camera 0 (its identity and the IR sensitivity
// index are kept in "WiiMoteCams.dat"), the conversion of each Wiimote's IR dots into the camera's
// four pixel points, and the operations the start-up, the menu and the tracking system call. The
// devices and their threads live in tracking_wiimote_pair_win32.cpp; everything else here is
// portable.
#include <cstddef>
#include <cstdint>

#include "tracking/tracking_wiimote_reports.h"

namespace tracking {

// --- WiiMoteCams.dat: identity of camera 0 (8 bytes), sensitivity index (int32), 4 unused ---
constexpr size_t kWiimoteCamsBytes = 16;
struct WiimoteCams {
  uint8_t identity[8];
  int32_t sensitivity;
};
// Identity all ones and sensitivity 7, then as many of the 16 bytes as the file has (n < 0: none).
WiimoteCams camsFromFile(const uint8_t* bytes, long n);
void camsToFile(const WiimoteCams& cams, uint8_t out[kWiimoteCamsBytes]);

// The live record, shared by the menu, the files and the read threads.
WiimoteCams wiimoteCams();
void setWiimoteCams(const WiimoteCams& cams);
// Reads the file beside the module (LoadCams). True when it was read.
bool loadWiimoteCamsFile();
// Writes the file through the settings writer when its 16 bytes differ from what was written last;
// the first call after a load always writes (SaveCams). False when the path is unusable.
bool saveWiimoteCamsIfChanged();
// The record's sensitivity index as the menu shows it: within the presets 0 .. 7 (a file may hold
// any number there).
int sensitivityPreset();

// --- Identity of a Wiimote: its six calibration bytes and two zero bytes; all zero when it has none.
bool hasIdentity(const uint8_t id[8]);
// The pair's rule: a stored identity that matches neither A nor B is replaced by A's when both
// have one. Returns the camera index of the device: 0 when its identity equals the stored one.
int cameraIndexOf(uint8_t stored[8], const uint8_t idA[8], const uint8_t idB[8], const uint8_t device[8]);

// --- The four pixel points of one camera (x in 0..1016, y in 0..760, (-1, -1) when absent):
// visible dots first in report order, absent ones filling the end. Returns the number of visible
// dots (a dot at raw x 1017 has pixel x -1, like an absent one, and still counts).
int cameraPoints(const wiimote_state& state, double points[8], int32_t sizes[4]);

// --- The pair (Windows build; elsewhere these do nothing) ---
// Registers the IR-report handler, clears the point buffers and dot sizes, and starts the
// connection thread unless both Wiimotes are connected.
void StartConnecting();
// Sends the current sensitivity preset to both Wiimotes (unless it was sent already and force is
// off). Returns at once: a thread of the pair sends it, after a search still running, since the
// IR set-up waits between its register writes.
void ApplySensitivity(bool force);
// The menu's sensitivity index: stored in the record, then applied (not forced).
void setWiimoteSensitivity(int index);
// Makes the other Wiimote camera 0 (the caller saves the files).
void SwapCams();
// Stops the connection thread and disconnects both Wiimotes (their read and write threads end).
// For context deletion and BT::Kill: never left to the module's unload.
void stopWiimotes();
// Whether each Wiimote is connected (index 0: A, 1: B).
bool wiimoteConnected(int which);

// Resets the record and the copy last written (tests).
void resetWiimoteCams();

}  // namespace tracking
