// Windows' forms of the window system's hooks, on the windows of SDL's Windows driver: a box is
// owned by its main window (so that Windows keeps it above that window and gives it no
// task-bar button of its own) and disables it while open, as Windows' own message boxes do; the
// title-bar buttons are the window style's; whether a key is held is the keyboard's own state.
#include "platform/sdl/WindowSystem.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <windows.h>

namespace {

// The window's handle, when it is one of SDL's Windows driver.
HWND Handle(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_WINDOWS)
    return nullptr;
  return info.info.win.window;
}

}  // namespace

void PrepareWindowSystem() {}

bool SystemGivesWindowIcons() {
  // SDL's Windows driver gives its window class the large and the small picture of the
  // program's first icon (ExtractIconEx), the one in its resources.
  return true;
}

void MarkModalDialog(SDL_Window* window, SDL_Window* owner) {
  HWND box = Handle(window);
  HWND main = Handle(owner);
  // A top-level window's owner is set through its parent slot: this makes the box an owned
  // window, not a child.
  if (box != nullptr && main != nullptr)
    SetWindowLongPtrW(box, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(main));
}

void SetWindowEnabled(SDL_Window* window, bool enabled) {
  if (HWND w = Handle(window)) EnableWindow(w, enabled ? TRUE : FALSE);
}

void SetWindowDecorations(SDL_Window* window, bool closeBox, bool minimizeBox, bool maximizeBox,
                          bool resizable) {
  HWND w = Handle(window);
  if (w == nullptr) return;
  const auto with = [](LONG style, LONG bits, bool on) {
    return on ? style | bits : style & ~bits;
  };
  LONG style = GetWindowLongW(w, GWL_STYLE);
  style = with(style, WS_SYSMENU, closeBox);
  style = with(style, WS_MINIMIZEBOX, closeBox && minimizeBox);
  style = with(style, WS_MAXIMIZEBOX, closeBox && maximizeBox);
  style = with(style, WS_THICKFRAME, resizable);
  SetWindowLongW(w, GWL_STYLE, style);
  // Windows draws a changed frame only when told.
  SetWindowPos(w, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::optional<bool> SystemKeyHeld(SDL_Window*, int key) {
  int virtualKey = 0;
  switch (key) {
    // Both Enter keys are the one virtual key.
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      virtualKey = VK_RETURN;
      break;
    case SDLK_SPACE:
      virtualKey = VK_SPACE;
      break;
    case SDLK_ESCAPE:
      virtualKey = VK_ESCAPE;
      break;
    default:
      return std::nullopt;
  }
  return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

void HearSystemKeyEvents(bool on) {
  // SDL's event queue is the process's, and so is this count.
  static int listeners = 0;
  if (on && listeners++ == 0) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  if (!on && listeners > 0 && --listeners == 0) SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
}

bool IsSystemKeyRelease(const SDL_Event& e) {
  if (e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr ||
      e.syswm.msg->subsystem != SDL_SYSWM_WINDOWS)
    return false;
  const UINT message = e.syswm.msg->msg.win.msg;
  return message == WM_KEYUP || message == WM_SYSKEYUP;
}
std::string SystemResources(SDL_Window*) {
  return {};
}
void SetWindowIconSizes(SDL_Window*, const SDL_Surface&, std::span<const int>) {}
void HearSystemWindowStates() {}
std::optional<bool> SystemFullscreenState(const SDL_Event&, SDL_Window*) {
  return std::nullopt;
}
