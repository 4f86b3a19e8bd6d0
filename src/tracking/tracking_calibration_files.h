#pragma once
// The calibration data files beside the module: "CalibrationBoardData.cfg" (the board record) and
// "stereoCalibrationData.cfg" (the stereo record). The settings store reads them with its global
// block (the board before it, the stereo record after it) and writes each when its content
// changed: the assembly hands the four functions below to the store's data file entries.
namespace tracking {

// Board: the defaults, then the file over them. True when the file was read.
bool loadCalibrationBoardFile();
// Stereo record from its file (see stereoFromFile); W is left not valid. True when the file was read.
bool loadStereoCalibrationFile();

// Each hands its whole file to the settings writer when the record differs from the copy handed
// over last (the board's copy starts as zero bytes; the stereo record is also written at the first
// save after each load): the rendering thread never waits for the disk. True when nothing had to
// be written or the writer took it; the writer tries a failed write again by itself.
bool saveCalibrationBoardIfChanged();
bool saveStereoCalibrationIfChanged();

// The menu keeps its own copy of the LED positions p2..p4. boardLoaded puts the loaded board into
// it; syncBoard brings the two together (an edit in the menu goes into the board, a change of the
// board by a plug-in into the menu) and runs before the board is saved or handed to a plug-in.
// Null: nothing.
struct CalibrationFileEntries {
  void (*boardLoaded)() = nullptr;
  void (*syncBoard)() = nullptr;
};
CalibrationFileEntries& calibrationFileEntries();

// The menu's copy of p2..p4 (x, y: six values) against the board. fromBoard: the board's values
// into the copy. Otherwise a value edited in the copy since the last call goes into the board, and
// a board value changed since then (by a plug-in) into the copy.
void syncBoardLeds(double menuLeds[6], bool fromBoard);

// Forgets the copies written last (tests).
void resetCalibrationFiles();

}  // namespace tracking
