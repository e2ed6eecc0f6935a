#pragma once
// Every way the program ends other than by closing its window: a quit request (an interrupt,
// the end of the user's session, SIGTERM or SIGHUP), a platform that cannot go on (the display
// connection lost, waiting for events failed) and an error that nothing handled. On each of
// them the best level is saved as closing the window saves it, a record beaten by the game
// just ended included even while its result boxes are still open, but without boxes, and only
// once: a save already made by closing the window or by an earlier request is not made again.

// Wires the application's quit request and lost session, and the handler of std::terminate.
// Call once the application object exists.
void InstallEndingHandlers();

// Runs the application's message loop. An error that leaves the loop (the loop shows errors
// of the game in the error box; this is whatever gets past that) ends the program as a lost
// session does.
void RunApplication();

// The status the program ends with once the loop is over: 0, or 1 when a quit request found
// that the best level could not be saved (said on standard error).
int ExitStatus();
