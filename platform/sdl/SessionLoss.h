#pragma once
// The two ways in which SDL's platform can fail for good under the program: the display
// connection breaks (the X server went away), or waiting for the next event fails (the event
// queue is gone). Either goes to one handler, which must end the process.
// The handler is set through SetSessionLossHandler (platform/Events.h).
#include <string>

#include "platform/Events.h"

union SDL_Event;

// Once SDL's video has started (StartPlatform calls it): under the X11 driver a broken display
// connection goes to the handler instead of ending the process at once (the display library's own
// default); under any other driver nothing changes. Built per system: SessionLossX11.cpp where
// there is X11; Windows has no display connection to lose (platform/win32/DisplayConnection.cpp).
void WatchDisplayConnection();

// Tells the handler (platform/Events.h) that the session is lost, and should it return, writes
// the cause to standard error and ends the process with status 1.
[[noreturn]] void LoseSession(const std::string& cause);

// The next event, waiting for it as long as it takes; a failed wait goes to the handler.
void WaitForEvent(SDL_Event& event);
