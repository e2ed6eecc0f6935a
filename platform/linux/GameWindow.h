#pragma once
// The launcher's help for a second start: the running game's window brought to the front.
#include <string>

// Asks the window manager to activate the main window of the game (class "zelvrand") that runs
// on this machine in `folder`: it switches to the window's desktop, shows it if minimised,
// raises it and gives it the focus (_NET_ACTIVE_WINDOW); without a window manager the window
// is raised and given the focus directly. False when no display can be opened or no such
// window is there.
bool BringGameToFront(const std::string& folder);
