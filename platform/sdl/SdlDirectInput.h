#pragma once
// DirectInput devices that read SDL: the keyboard state, the mouse from the events the
// application hands over, and the raw SDL joysticks. Foreground devices read only while their
// cooperative-level window has the input focus.
#include <SDL.h>

#include "platform/DirectInput.h"

// The SDL implementation of DirectInput8Create. Fails with DIERR_GENERIC when SDL's joystick
// subsystem cannot start; force feedback is looked for only if the haptic subsystem starts.
HRESULT SdlDirectInput8Create(HINSTANCE instance, DWORD version, REFIID riid, void** out,
                              void* outer);

// The application's event dispatch hands every SDL event here: mouse motion, wheel and
// buttons are gathered for the mouse devices until their next read.
void SdlDirectInputHandleEvent(const SDL_Event& event);

// The key code of an SDL scancode; 0 for a key without one.
BYTE SdlScancodeToDik(SDL_Scancode scancode);

// The point-of-view value of an SDL hat position: hundredths of degrees clockwise from up,
// 0xFFFFFFFF when centred.
DWORD SdlHatToPov(Uint8 hat);
