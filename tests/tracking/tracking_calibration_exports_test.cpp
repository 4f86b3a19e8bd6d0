// The calibration board handed to plug-ins: the record itself, which they read and write in place,
// with the menu's edits of the LED positions brought in first.
#include <gtest/gtest.h>

#include "tracking/tracking_calibration_files.h"
#include "tracking/tracking_calibration_records.h"
#include "zax_plugin.h"

namespace {

using tracking::CalibrationBoard;

TEST(CalibrationExports, PluginsGetTheBoardWithTheMenusEditsIn) {
  tracking::calibrationBoard() = tracking::defaultCalibrationBoard();
  tracking::calibrationFileEntries().syncBoard = [] { tracking::calibrationBoard().led[1][0] = 180; };
  auto* board = static_cast<CalibrationBoard*>(ZAX_get_CalbrationBoard());
  EXPECT_EQ(board, &tracking::calibrationBoard());
  EXPECT_EQ(board->led[1][0], 180);

  // Without a menu the board is handed over as it stands; a plug-in's write lands in the record.
  tracking::calibrationFileEntries().syncBoard = nullptr;
  board->rawPoints[0][0] = 3;
  EXPECT_EQ(ZAX_get_CalbrationBoard(), board);
  EXPECT_EQ(tracking::calibrationBoard().rawPoints[0][0], 3);
  EXPECT_EQ(tracking::calibrationBoard().led[1][0], 180);
  tracking::calibrationBoard() = tracking::defaultCalibrationBoard();
}

}  // namespace
