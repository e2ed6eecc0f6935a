#pragma once
// The event source of the application's message loop: what the window system reports, taken
// one at a time, and a quit request that any thread may post. The stand-ins (Forms) own this
// interface; the platform beneath implements it (platform/sdl/Events.cpp).
#include <string>

class TPlatformWindow;

enum class TPlatformEventKind {
  peNone,          // something the application has no part in (a key, a moved mouse, a box's own)
  peQuit,          // the program is asked to end (an interrupt, the end of the session)
  peClose,         // the close box of Window was used
  peExposed,       // Window's client area has to be drawn again
  peFocusGained,   // Window (or the open message box) got the keyboard focus
  peFocusLost,     // Window lost the keyboard focus
  peTargetsReset,  // the presenting objects lost their contents
  peDeviceReset,   // the presenting device was lost
};

struct TPlatformEvent {
  TPlatformEventKind Kind = TPlatformEventKind::peNone;
  // The program's window the event concerns; null when it concerns none.
  TPlatformWindow* Window = nullptr;
};

// Takes the next pending event into `event`; false when none is pending.
[[nodiscard]] bool PollPlatformEvent(TPlatformEvent& event);
// Waits as long as it takes for the next event and takes it. A wait that fails is a lost
// session: it goes to the session-loss handler, which ends the process.
void WaitPlatformEvent(TPlatformEvent& event);
// Whether any window of the program has the keyboard focus.
bool ProgramHasFocus();

// Leaves the termination signals to the program: the platform installs no handlers of its own
// for them. Call before the platform starts.
void LeaveSignalsToProgram();
// Puts a peQuit event into the queue; safe from any thread. False when there is no queue (the
// platform has not started or has shut down).
[[nodiscard]] bool PostQuitRequest();

// Told when the platform cannot go on under the program (the display connection broke, waiting
// for events failed), once, on whichever thread noticed. It must make no call to the platform
// and must not return; should it return all the same, the cause is written to standard error
// and the process ends with status 1.
using TSessionLossHandler = void (*)(const std::string& cause);
void SetSessionLossHandler(TSessionLossHandler handler);
