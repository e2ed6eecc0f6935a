#pragma once
// What SDL has no call for on an X display, done with the X library on SDL's own windows and
// connection: what a window is to the window manager, which title-bar buttons it gets, and
// whether a key is really held. Under any other video driver these change nothing and know
// nothing. The hints are niceties: a window manager that ignores them leaves the window as SDL
// made it, so nothing here is checked.
#include <optional>

struct SDL_Window;
union SDL_Event;

// Before the window is first shown: it is a dialog (_NET_WM_WINDOW_TYPE_DIALOG) that is modal
// (_NET_WM_STATE_MODAL, added to the states SDL has set), so that the window manager keeps it
// above the window it is transient for, and only above that one.
void MarkX11ModalDialog(SDL_Window* window);

// Before the window is first shown: the functions and decorations the window manager should
// offer (_MOTIF_WM_HINTS): always move, a border and a title; the close box and window menu
// with closeBox, the minimise and maximise buttons only when asked for, resizing with
// resizable. Window managers that read no such hints draw what they draw.
void SetX11Decorations(SDL_Window* window, bool closeBox, bool minimizeBox, bool maximizeBox,
                       bool resizable);

// Whether a key that types `key` (an SDL key code) is held down on the keyboard now, asked of
// the X server: its answer is not blurred by the key events SDL makes up when the focus moves
// between windows. Null when the window is not on X or the key has no X symbol here.
std::optional<bool> X11KeyHeld(SDL_Window* window, int key);

// While on, SDL hands on the X server's own events as well (SDL_SYSWMEVENT), so that a key
// release SDL drops is heard: SDL lets go of every key when the focus moves, and from then on
// drops the release of a key still held. Calls nest: it goes off when every caller has turned
// it off. Under another video driver it does nothing.
void HearX11Events(bool on);
// Whether the event is the X server's report of a released key (heard through HearX11Events).
bool IsX11KeyRelease(const SDL_Event& event);
