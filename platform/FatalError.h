#pragma once
// How the program tells why it ends when it cannot go on. One answer per system folder:
// platform/posix/ writes standard error only; platform/win32/ also shows a box of Windows' own,
// since a window program's standard error goes nowhere when Explorer starts it (and the game's
// own box may be what could not be made: no face to write with).
#include <string>

// Writes "zelvrand: " and `text` as one line on standard error, and where nobody would see
// that, shows `text` in a box captioned "Zelvrand" that waits to be closed (not when the
// program was asked to show nothing: the tests, the simulator). Callable from any thread, when
// nothing else of the program works any more.
void ReportFatalError(const std::string& text);
