#pragma once
// The two ways in which SDL's platform can fail for good under the program: the display
// connection breaks (watched per system, platform/DisplayConnection.h), or waiting for the next
// event fails (the event queue is gone). Either goes to LoseSession, which ends the process.
#include "platform/DisplayConnection.h"

union SDL_Event;

// The next event, waiting for it as long as it takes; a failed wait goes to LoseSession.
void WaitForEvent(SDL_Event& event);
