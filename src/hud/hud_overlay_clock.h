#pragma once
// The clocks the overlay reads: message expiry runs on the tracking clock (milliseconds, from the
// performance counter), the cabinet preview on the multimedia timer. Tests install their own.
#include <cstdint>

namespace hud {

double overlayNowMs();
uint32_t overlayTimerMs();
// Null restores the default clock.
void setOverlayClocks(double (*nowMs)(), uint32_t (*timerMs)());

}  // namespace hud
