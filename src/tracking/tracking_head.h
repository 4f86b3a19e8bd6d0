#pragma once
// The per-frame head position and the frame-side facts the tracker manager needs from the camera
// pipeline. Everything here runs on the host's rendering thread.
#include <cstdint>

namespace tracking {

// The head position for the current frame in table units. Computed at most once per frame number
// (the value set by setFrameNumber); later requests within the same frame return the cached value,
// with the per-eye shift applied on every request.
void ComputeHeadPosition(double& x, double& y, double& z);

// --- Facts supplied by the camera pipeline (set them before asking for the head position) ---

// The frame clock (starts at -1, raised once per main-window frame).
void setFrameNumber(int32_t frameNumber);
int32_t frameNumber();

// Whether the host drew this frame with its own camera rather than its arcade camera, and that
// camera's position (the negated host translation). While set, the head position is that position.
void setHostCamera(bool hostOwnCamera, const double hostCameraPosition[3]);

// Cabinet geometry for the eye axis: the slanted table length (table units) and the picture height
// in inches. Until both are positive the eye axis keeps its previous value.
void setScreenGeometry(double slantedTableLength, double screenHeightInches);
// The last values set, for any thread (the IR tracking converts world units to inches with them).
void screenGeometry(double& slantedTableLength, double& screenHeightInches);

// The host's effective screen size in pixels (rotation applied); used for the outside-program record.
void setEffectiveScreenSize(int width, int height);

// The eye-axis offset: world vector from the head to one eye per centimetre of eye separation.
void setEyeAxisOffset(const double offset[3]);
void eyeAxisOffset(double out[3]);

}  // namespace tracking
