// The calibration board record, for plug-ins (its LED positions and the three-point captures).
#include "zax_plugin.h"

#include "tracking/tracking_calibration_files.h"
#include "tracking/tracking_calibration_records.h"

extern "C" {

void* ZAX_get_CalbrationBoard() {
  // The menu's copy of the LED positions goes in first, so the plug-in sees what the menu shows.
  if (tracking::calibrationFileEntries().syncBoard) tracking::calibrationFileEntries().syncBoard();
  return &tracking::calibrationBoard();
}

}  // extern "C"
