// The page's forms of the window system's hooks: the canvas is the page's only window, with no
// window manager around it, and its boxes are the page's own elements (Dialog.cpp).
#include "platform/sdl/WindowSystem.h"

void PrepareWindowSystem() {}
bool SystemGivesWindowIcons() {
  return false;
}
void MarkModalDialog(SDL_Window*, SDL_Window*) {}
void SetWindowEnabled(SDL_Window*, bool) {}
void SetWindowDecorations(SDL_Window*, bool, bool, bool, bool) {}
std::optional<bool> SystemKeyHeld(SDL_Window*, int) {
  return std::nullopt;
}
void HearSystemKeyEvents(bool) {}
bool IsSystemKeyRelease(const SDL_Event&) {
  return false;
}
std::string SystemResources(SDL_Window*) {
  return {};
}
void SetWindowIconSizes(SDL_Window*, const SDL_Surface&, std::span<const int>) {}
void HearSystemWindowStates() {}
std::optional<bool> SystemFullscreenState(const SDL_Event&, SDL_Window*) {
  return std::nullopt;
}
