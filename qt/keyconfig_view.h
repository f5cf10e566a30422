// The Qt view of the Configure Keys window (frontend/input/keyconfig.h): a small
// fixed dialog whose key presses, while it has the keyboard, go to the
// model before any of its buttons sees them, and which reads the gamepads
// itself while a wait for a pad button is on (the frame loop, which reads
// them otherwise, is held while the window is up).
#pragma once

class QtBackend;

inline constexpr int kConfigKeysWidth = 402;
inline constexpr int kConfigKeysHeight = 336;
// How often the pads are read during a wait.
inline constexpr int kConfigKeysPadPollMs = 10;

void RegisterConfigKeysView(QtBackend& backend);
