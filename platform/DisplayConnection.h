#pragma once
// The display connection under the program, and what happens when it is lost. The backend
// starts the watch once its video is up; each system folder says what there is to watch
// (platform/linux/: the X server's connection; platform/win32/: nothing, Windows has no
// connection to lose; platform/web/: the page's own watch). A loss goes to the handler set
// through SetSessionLossHandler (platform/Events.h).
#include <string>

// Once the backend's video has started: a broken display connection goes to LoseSession
// instead of ending the process at once (the X library's own default).
void WatchDisplayConnection();

// Tells the session-loss handler that the platform cannot go on, and should it return,
// writes the cause to standard error and ends the process with status 1. Safe on any thread.
[[noreturn]] void LoseSession(const std::string& cause);
