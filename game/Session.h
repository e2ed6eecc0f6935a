#pragma once
// How the program ends other than by closing its window: the end of the user's session or an
// interrupt (a quit request), a platform that cannot go on (the display connection lost,
// waiting for events failed), and an error that nothing handled. On each of them the best
// level of the games finished so far is saved as closing the window saves it, but without
// boxes, and only once: a save already made by closing the window or by an earlier request is
// not made again.

// Wires the application's quit request and lost session, and the handler of std::terminate.
// Call once the application object exists.
void InstallSessionHandlers();

// Runs the application's message loop. An error that leaves the loop (the loop shows errors
// of the game in the error box; this is whatever gets past that) ends the program as a lost
// session does.
void RunApplication();
