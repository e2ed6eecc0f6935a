#pragma once
// The end of the user's session (SIGHUP, SIGTERM) and an interrupt (SIGINT) become quit
// requests in the application's message queue, handled on the window's thread by
// Application->OnQuitRequest like any other message.

// Call first thing in main, before any other thread exists: the three signals are blocked
// in every thread and taken by one thread of their own. A signal that arrives before the
// message queue exists (or after it is gone) ends the process at once, as it would by default.
void InstallQuitSignals();
