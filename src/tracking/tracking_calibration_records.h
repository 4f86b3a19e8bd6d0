#pragma once
// The calibration records: the calibration board (its four LED positions and the three measured
// display points of the three-point setup) and the stereo calibration of the two cameras, which
// also holds the camera-to-world transform W. Both are plain little-endian images of their files.
#include <cstddef>
#include <cstdint>

namespace tracking {

// "CalibrationBoardData.cfg": 272 bytes.
struct CalibrationBoard {
  double led[4][3];          // p1 .. p4: x, y, z in camera-space units (mm for the default board)
  double cameraDots[3][4];   // three-point captures: camera 0 x, y, camera 1 x, y (pixels)
  double rawPoints[3][3];    // three-point captures: x, y, z in the tracker's camera space
  int32_t threePointKind;    // 0 none, 1 camera dots, 2 raw points
  uint8_t unused[4];
};
static_assert(sizeof(CalibrationBoard) == 272);
static_assert(offsetof(CalibrationBoard, cameraDots) == 96);
static_assert(offsetof(CalibrationBoard, rawPoints) == 192);
static_assert(offsetof(CalibrationBoard, threePointKind) == 264);

enum ThreePointKind : int32_t { kThreePointNone = 0, kThreePointCameraDots = 1, kThreePointRaw = 2 };

// "stereoCalibrationData.cfg": 1160 bytes, matrices row-major.
struct StereoCalibration {
  double M0[9], M1[9];   // intrinsic matrices
  double D0[8], D1[8];   // distortion coefficients
  double R0[9], R1[9];   // rectification rotations
  double P0[12], P1[12]; // rectified projections 3 x 4
  double Q[16];          // disparity-to-depth
  double W[16];          // camera-to-world, affine, translation in the fourth column
  uint8_t stackedVertically;
  uint8_t wValid;
  uint8_t triangulationUsed;
  uint8_t unused[5];
  double quality;        // mean epipolar distance in pixels; 0 without a calibration
  uint8_t descriptors[280];
};
static_assert(sizeof(StereoCalibration) == 1160);
static_assert(offsetof(StereoCalibration, D0) == 144);
static_assert(offsetof(StereoCalibration, R0) == 272);
static_assert(offsetof(StereoCalibration, P0) == 416);
static_assert(offsetof(StereoCalibration, Q) == 608);
static_assert(offsetof(StereoCalibration, W) == 736);
static_assert(offsetof(StereoCalibration, stackedVertically) == 864);
static_assert(offsetof(StereoCalibration, wValid) == 865);
static_assert(offsetof(StereoCalibration, quality) == 872);
static_assert(offsetof(StereoCalibration, descriptors) == 880);

constexpr size_t kStereoFileBytes = sizeof(StereoCalibration);
constexpr size_t kOldStereoFileBytes = 1112;  // five distortion coefficients per camera
constexpr size_t kStereoReadLimit = 2048;

// The board of a fresh installation: p2 (178.5, 0, 0), p3 (0, 122, 0), p4 (177, 122, 0), no captures.
CalibrationBoard defaultCalibrationBoard();

// The process-wide records: the board starts with the defaults, the stereo record zero. W and its
// valid flag are written and read by the tracker manager under its input lock (setCameraToWorld /
// cameraToWorld); every other field belongs to the rendering thread.
inline CalibrationBoard& calibrationBoard() {
  static CalibrationBoard board = defaultCalibrationBoard();
  return board;
}
inline StereoCalibration& stereoCalibration() {
  static StereoCalibration record{};
  return record;
}

// Board file content over the defaults: at most 272 bytes are taken, fewer leave the defaults
// after them; n < 0 (no file) gives the defaults. Non-finite numbers take their default and an
// unknown three-point kind becomes 0.
CalibrationBoard boardFromFile(const uint8_t* bytes, long n);

// Stereo file content (n bytes read, at most kStereoReadLimit; n < 0 for no file) applied to the
// record: 1160 or more, the first 1160 bytes; exactly 1112, the older form converted; any other
// size, copied over the start of the record as far as it goes; no file, the zero record. Then
// non-finite numbers become 0, a negative quality 0, and W is marked not valid.
void stereoFromFile(const uint8_t* bytes, long n, StereoCalibration& record);

}  // namespace tracking
