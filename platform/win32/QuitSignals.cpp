// The Windows form of the quit signals. A console's Ctrl+C or Ctrl+Break, and its window being
// closed, become quit requests in the queue. The end of the user's session (logging off,
// shutting down) is told to the program's windows with WM_ENDSESSION, and once they have all
// answered Windows may end the process at any moment: that one is handled at once, on the
// window's thread, by the session-end handler.
#include <windows.h>

#include <atomic>

#include "platform/Events.h"
#include "platform/QuitSignals.h"

namespace {

std::atomic<TSessionEndHandler> gSessionEnd{nullptr};

// Runs on a thread of its own that Windows starts for each console event.
BOOL WINAPI ConsoleEvent(DWORD event) {
  // Before the message queue exists (or after it is gone) the default ends the process.
  if (!PostQuitRequest()) return FALSE;
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // The console is closing, or the session ends: Windows ends the process as soon as this
  // returns. The window's thread saves and ends the process itself; wait for it (Windows still
  // ends the process after its own time limit should that never come).
  ::Sleep(INFINITE);
  return TRUE;
}

// Sees every message sent to a window of the thread before its window procedure does. The end
// of the session comes as a sent message, which the loop that takes posted messages never sees.
LRESULT CALLBACK SentMessage(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // WM_QUERYENDSESSION is answered by the window procedure's default: the game never holds
    // a session up. WM_ENDSESSION with a true wParam says the session really ends.
    if (message->message == WM_ENDSESSION && message->wParam != 0) {
      if (const TSessionEndHandler handler = gSessionEnd.load()) handler();
    }
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

void InstallQuitSignals() {
  LeaveSignalsToProgram();
  // Refusals leave the defaults: Ctrl+C and a closed console end the process, and an ending
  // session ends it without a save.
  ::SetConsoleCtrlHandler(ConsoleEvent, TRUE);
  // main's thread is the window's thread, whose windows the hook watches.
  ::SetWindowsHookExW(WH_CALLWNDPROC, SentMessage, nullptr, ::GetCurrentThreadId());
}

void SetSessionEndHandler(TSessionEndHandler handler) {
  gSessionEnd.store(handler);
}
