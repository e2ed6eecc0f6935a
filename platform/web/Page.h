#pragma once
// platform/web/ holds what the browser build has in other forms than the desktop: SDL's
// emscripten port does the rest of platform/sdl/'s work in a page (its one window is the page's
// canvas). This file is the page itself: its animation frames, its focus, its hiding and its
// storage. The page's script side is library.js; index.html is the page.
#include <cstdint>

// Whether the program runs in a browser page (SDL's emscripten video), not under node.
bool InPage();

// Waits for the page's next animation frame: the page shows one frame per call, so a program
// that waits here once a tick runs one tick a frame. Returns at once outside a page.
void WaitForAnimationFrame();
// How many animation frames have been waited for so far.
std::uint64_t AnimationFramesWaited();

// Once SDL's video has started, in a page: the page's focus becomes SDL's keyboard focus (the
// game stands still while the page has none, as the desktop game does while its window is not
// the active one); hiding or leaving the page saves the best level as the end of a desktop
// session does, and stores the working folder in the browser; a save or a store that fails is
// reported in the error box. Nothing outside a page.
void WatchPage();
