// Windows' forms of the window system's hooks: nothing added to what SDL's Windows driver does
// itself. The windows get the buttons SDL gives them, and whether a key is held is SDL's own
// key state (the message box's fallback when the system cannot tell).
#include "platform/sdl/WindowSystem.h"

void PrepareWindowSystem() {}
void MarkModalDialog(SDL_Window*) {}
void SetWindowDecorations(SDL_Window*, bool, bool, bool, bool) {}
std::optional<bool> SystemKeyHeld(SDL_Window*, int) {
  return std::nullopt;
}
void HearSystemKeyEvents(bool) {}
bool IsSystemKeyRelease(const SDL_Event&) {
  return false;
}
