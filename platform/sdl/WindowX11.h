#pragma once
// What SDL has no call for on an X display, done with the X library on SDL's own windows and
// connection: what a window is to the window manager and which title-bar buttons it gets.
// Under any other video driver these change nothing. The hints are niceties: a window manager that
// ignores them leaves the window as SDL made it, so nothing here is checked.
struct SDL_Window;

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
