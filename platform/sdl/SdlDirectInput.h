#pragma once
// DirectInput devices that read SDL: the keyboard state, the mouse from the events the event
// source shows them, and the raw SDL joysticks. Foreground devices read only while their
// cooperative-level window has the input focus.
#include <SDL.h>

#include "platform/DirectInput.h"

// PlatformDirectInput8Create (platform/DirectInput.h) is defined here. It fails with
// DIERR_GENERIC when SDL's joystick subsystem cannot start; force feedback is looked for only
// if the haptic subsystem starts.

// The key code of an SDL scancode; 0 for a key without one.
BYTE SdlScancodeToDik(SDL_Scancode scancode);

// The point-of-view value of an SDL hat position: hundredths of degrees clockwise from up,
// 0xFFFFFFFF when centred.
DWORD SdlHatToPov(Uint8 hat);
