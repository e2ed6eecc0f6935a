#pragma once
// The two ways in which SDL's platform can fail for good under the program: the display
// connection breaks (the X server went away), or waiting for the next event fails (the event
// queue is gone). Either goes to one handler, which must end the process.
#include <string>

union SDL_Event;

// The handler: told the cause once, on whichever thread noticed; it must make no call to SDL
// or the display and must not return. Should it return all the same, the cause is written to
// standard error and the process ends with status 1.
using TSessionLossHandler = void (*)(const std::string& cause);
void SetSessionLossHandler(TSessionLossHandler handler);

// Once SDL's video has started: under the X11 driver a broken display connection goes to the
// handler instead of ending the process at once (the display library's own default); under
// any other driver nothing changes.
void WatchDisplayConnection();

// The next event, waiting for it as long as it takes; a failed wait goes to the handler.
void WaitForEvent(SDL_Event& event);
