#pragma once
// The end of the user's session (SIGHUP, SIGTERM) and an interrupt (SIGINT) become quit
// requests in the application's message queue, handled on the window's thread by
// Application->OnQuitRequest like any other message. Built per system: platform/linux/ and
// platform/win32/ (there the console's close and Ctrl+C, and the end of the Windows session);
// a page has none (platform/web/).

// Call first thing in main, before any other thread exists: the three signals are blocked
// in every thread and taken by one thread of their own. A signal that arrives before the
// message queue exists (or after it is gone) ends the process at once, as it would by default.
void InstallQuitSignals();

// Told when the system ends the user's session and may end the process as soon as the program
// has been told, so that a quit request in the queue would come too late (Windows: logging off
// or shutting down). It runs on the window's thread, inside the platform's message handling,
// and must handle the quit request there and then. POSIX systems end a session with a signal,
// which waits in the queue like any quit request: there nothing calls it.
using TSessionEndHandler = void (*)();
void SetSessionEndHandler(TSessionEndHandler handler);
