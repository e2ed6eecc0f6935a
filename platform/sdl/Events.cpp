#include "platform/sdl/Events.h"

#include <SDL.h>

#include <optional>
#include <utility>
#include <vector>

#include "platform/Events.h"
#include "platform/sdl/SessionLoss.h"
#include "platform/sdl/Window.h"
#include "platform/sdl/WindowSystem.h"

namespace {

// SDL has one event queue per process, so its listeners are the process's too. Never
// destroyed: a device may stop listening as late as the program's end, its owner destroyed by
// std::exit after every list made on the way.
struct TListeners {
  std::vector<std::pair<int, std::function<void(const SDL_Event&)>>> List;
  int Next = 1;
};
TListeners& Listeners() {
  static auto* listeners = new TListeners();
  return *listeners;
}

// The window an event of the message box's kinds belongs to; 0 for other events. Wheel events
// are left out: the mouse counts them wherever the pointer is.
std::uint32_t OwnWindowId(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return e.key.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return e.button.windowID;
    case SDL_MOUSEMOTION:
      return e.motion.windowID;
    case SDL_TEXTINPUT:
      return e.text.windowID;
    default:
      return 0;
  }
}

TPlatformEvent Translate(const SDL_Event& e) {
  TPlatformEvent event;
  switch (e.type) {
    case SDL_QUIT:
      event.Kind = TPlatformEventKind::peQuit;
      break;
    case SDL_RENDER_TARGETS_RESET:
      event.Kind = TPlatformEventKind::peTargetsReset;
      break;
    case SDL_RENDER_DEVICE_RESET:
      event.Kind = TPlatformEventKind::peDeviceReset;
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          event.Kind = TPlatformEventKind::peClose;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          event.Kind = TPlatformEventKind::peExposed;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          event.Kind = TPlatformEventKind::peFocusGained;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          event.Kind = TPlatformEventKind::peFocusLost;
          break;
        default:
          return event;
      }
      event.Window = FindSdlWindow(e.window.windowID);
      break;
    default:
      break;
  }
  return event;
}

// F11, or Enter with Alt: the keys that put a window on the whole screen and back. The game's
// own keys are read from the keyboard's state, which these leave as it is.
bool IsFullscreenKey(const SDL_Event& e) {
  if (e.type != SDL_KEYDOWN || e.key.repeat != 0) return false;
  const Uint16 mod = e.key.keysym.mod;
  const bool others = (mod & (KMOD_CTRL | KMOD_GUI)) != 0;
  const SDL_Keycode key = e.key.keysym.sym;
  if (key == SDLK_F11) return !others && (mod & KMOD_ALT) == 0;
  return (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (mod & KMOD_ALT) != 0 && !others;
}

// A window manager that puts the window on the whole screen itself (its own key, a pager, wmctrl)
// gets it as F11 would: SDL would otherwise keep the window at its fixed size in the corner.
void FollowWindowManager(const SDL_Event& e) {
  for (TSdlWindow* window : SdlWindows()) {
    if (!window->FullscreenKeys) continue;
    const std::optional<bool> full = SystemFullscreenState(e, window->Sdl());
    if (full && *full != window->Fullscreen()) window->ToggleFullscreen();
  }
}

TPlatformEvent Take(const SDL_Event& e) {
  TSdlWindow* own = FindSdlWindow(OwnWindowId(e));
  if (own != nullptr && own->FullscreenKeys && IsFullscreenKey(e)) own->ToggleFullscreen();
  if (e.type == SDL_SYSWMEVENT) FollowWindowManager(e);
  if (own != nullptr && own->OnSdlEvent) {
    // A copy: the box may close (and so drop its handler) on this very event.
    const auto handler = own->OnSdlEvent;
    handler(e);
    // The box taking the focus still makes the program the active one.
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
      return TPlatformEvent{TPlatformEventKind::peFocusGained, own};
    return {};
  }
  // Walk a copy: a listener may remove itself.
  const auto listeners = Listeners().List;
  for (const auto& l : listeners) l.second(e);
  return Translate(e);
}

}  // namespace

int AddSdlEventListener(std::function<void(const SDL_Event&)> listener) {
  TListeners& l = Listeners();
  l.List.emplace_back(l.Next, std::move(listener));
  return l.Next++;
}

void RemoveSdlEventListener(int handle) {
  std::erase_if(Listeners().List, [handle](const auto& l) { return l.first == handle; });
}

bool PollPlatformEvent(TPlatformEvent& event) {
  SDL_Event e;
  if (SDL_PollEvent(&e) == 0) return false;
  event = Take(e);
  return true;
}

void WaitPlatformEvent(TPlatformEvent& event) {
  SDL_Event e;
  WaitForEvent(e);
  event = Take(e);
}

bool ProgramHasFocus() {
  return SDL_GetKeyboardFocus() != nullptr;
}

void LeaveSignalsToProgram() {
  // A hint: should SDL not take it, its own handlers turn the signals into quit events too.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

bool PostQuitRequest() {
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  quit.quit.timestamp = SDL_GetTicks();
  return SDL_PushEvent(&quit) == 1;
}
