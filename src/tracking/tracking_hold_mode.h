#pragma once
// The hold modes of the head position and their on-screen messages: 0 tracking, 1 the Static Cam
// position, 2 the last position tracked before the hold (frozen).
namespace tracking {

int holdMode();
// Leaving 0 stops the current mode's tracker plug-in, coming back to 0 starts it.
void setHoldMode(int mode);
// 0 -> 2 -> 1 -> 0; returns the new mode.
int cycleHoldMode();
// The on-screen messages for a hold mode (1 or 2 texts); returns their number.
int holdModeMessages(int mode, const char* out[2]);

}  // namespace tracking
