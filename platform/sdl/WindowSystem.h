#pragma once
// What SDL has no call for on the window system beneath it, asked by the SDL backend and done
// by each system folder on SDL's own windows and connection: platform/linux/WindowX11.cpp with
// the X library; a system without any of it has a stub file (platform/win32/, platform/web/)
// whose calls change nothing and know nothing. What a window is to the window manager, which
// title-bar buttons it gets: these are niceties, a window manager that ignores them leaves the
// window as SDL made it, so nothing here is checked.
//
// The one header of the backend that a system folder may include (docs/architecture.md).
#include <optional>
#include <span>
#include <string>

struct SDL_Surface;
struct SDL_Window;
union SDL_Event;

// Before SDL's video starts (EnsureVideo): what the system needs set for the program's windows.
void PrepareWindowSystem();

// Whether every window already has the program's own icon, in each size the system draws it
// at, from the program itself (Windows: its icon resource, which SDL's window class takes);
// the one picture of the icon bytes would then only replace the small sizes with a blur.
bool SystemGivesWindowIcons();

// Before the window is first shown: it is a dialog that is modal for `owner` (the window it is
// transient for, or null), so that the window manager keeps it above that window, and only
// above that one, and gives it no task-bar entry of its own.
void MarkModalDialog(SDL_Window* window, SDL_Window* owner);

// While a modal box is open its owner takes no input: where the system has windows that can be
// disabled (Windows), it is disabled, and a click on it brings the box forward; elsewhere the
// program ignores what comes to it.
void SetWindowEnabled(SDL_Window* window, bool enabled);

// Before the window is first shown: the functions and decorations the window manager should
// offer: always move, a border and a title; the close box and window menu with closeBox, the
// minimise and maximise buttons only when asked for, resizing with resizable.
void SetWindowDecorations(SDL_Window* window, bool closeBox, bool minimizeBox, bool maximizeBox,
                          bool resizable);

// Whether a key that types `key` (an SDL key code) is held down on the keyboard now, asked of
// the window system: its answer is not blurred by the key events SDL makes up when the focus
// moves between windows. Null when the system cannot tell (the window is not on it, or the key
// has no symbol there).
std::optional<bool> SystemKeyHeld(SDL_Window* window, int key);

// While on, SDL hands on the window system's own events as well (SDL_SYSWMEVENT), so that a
// key release SDL drops is heard: SDL lets go of every key when the focus moves, and from then
// on drops the release of a key still held. Calls nest: it goes off when every caller has
// turned it off.
void HearSystemKeyEvents(bool on);
// Whether the event is the window system's report of a released key (heard through
// HearSystemKeyEvents).
bool IsSystemKeyRelease(const SDL_Event& event);

// The window system's own settings for the program's windows as text, lines "name:\tvalue"
// (the X resources, where the desktop states its scale as Xft.dpi); empty where there are none.
std::string SystemResources(SDL_Window* window);

// Gives the window its icon at each of the whole factors of `icon` (ARGB8888), every pixel
// repeated, for docks and task switchers that show it large; SDL's own call gives one size.
// Nothing where the system takes one size only.
void SetWindowIconSizes(SDL_Window* window, const SDL_Surface& icon, std::span<const int> factors);

// From now on SDL hands on the window system's own events (SDL_SYSWMEVENT), so that changes
// the window manager makes to a window's state are heard (SystemFullscreenState).
void HearSystemWindowStates();
// Whether the window manager now has `window` on the whole screen, when the event is its report
// of a change to the window's state; null for any other event.
std::optional<bool> SystemFullscreenState(const SDL_Event& event, SDL_Window* window);
