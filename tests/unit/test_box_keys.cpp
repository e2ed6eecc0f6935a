// The message box's rule for keys held when it opens (Escape held through the hit, Space held
// from the title): such a key does nothing until it has been released, however its release
// reaches the program; a key pressed afresh closes the box. Driven through the box's real
// event handling on SDL's dummy driver, with the keyboard's held keys given to the box.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/Events.h"
#include "platform/desktop/Dialog.h"
#include "platform/sdl/Window.h"

namespace {

enum class TStep {
  Press,             // the key goes down in the box (a fresh press, as X repeats a held key)
  Repeat,            // SDL's auto-repeat of the key in the box
  Release,           // the key comes up, its release sent to the box
  ReleaseElsewhere,  // the key comes up, its release sent to another window
  ReleaseUnheard,    // the key comes up while another window has the focus: no event at all
  FocusGained,       // the box gets the focus
};

struct TAction {
  TStep Step;
  SDL_Keycode Key = SDLK_UNKNOWN;
};

struct TCase {
  const char* Name;
  std::set<SDL_Keycode> HeldAtOpen;
  std::vector<TAction> Actions;
  bool Closes;
};

const TCase Cases[] = {
    {"a key held at opening and pressed again while held stays without effect",
     {SDLK_ESCAPE},
     {{TStep::Press, SDLK_ESCAPE}, {TStep::Repeat, SDLK_ESCAPE}, {TStep::Press, SDLK_ESCAPE}},
     false},
    {"released in the box and pressed again, it closes the box",
     {SDLK_ESCAPE},
     {{TStep::Release, SDLK_ESCAPE}, {TStep::Press, SDLK_ESCAPE}},
     true},
    {"a release sent to another window counts",
     {SDLK_SPACE},
     {{TStep::ReleaseElsewhere, SDLK_SPACE}, {TStep::Press, SDLK_SPACE}},
     true},
    {"a release no window heard counts once the box has the focus",
     {SDLK_ESCAPE},
     {{TStep::ReleaseUnheard, SDLK_ESCAPE}, {TStep::FocusGained}, {TStep::Press, SDLK_ESCAPE}},
     true},
    {"another key's release leaves the held key held",
     {SDLK_ESCAPE},
     {{TStep::Release, SDLK_x}, {TStep::FocusGained}, {TStep::Press, SDLK_ESCAPE}},
     false},
    {"a dismissing key not held at opening closes the box at once",
     {SDLK_ESCAPE, SDLK_SPACE},
     {{TStep::Press, SDLK_RETURN}},
     true},
    {"each held key is its own: the keypad's Enter held, Enter pressed",
     {SDLK_KP_ENTER},
     {{TStep::Press, SDLK_KP_ENTER}, {TStep::Press, SDLK_RETURN}},
     true},
    {"nothing held: the first press closes the box", {}, {{TStep::Press, SDLK_ESCAPE}}, true},
    {"auto-repeat never counts, held at opening or not",
     {},
     {{TStep::Repeat, SDLK_SPACE}, {TStep::Repeat, SDLK_RETURN}},
     false},
    {"a key that is no dismissing key does nothing", {}, {{TStep::Press, SDLK_z}}, false},
};

void Pump() {
  TPlatformEvent event;
  while (PollPlatformEvent(event)) {
  }
}

SDL_Event KeyEvent(std::uint32_t type, SDL_Keycode key, std::uint32_t window, int repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.windowID = window;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = static_cast<Uint8>(repeat);
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  return e;
}

void Send(SDL_Event e) {
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  Pump();
}

TEST(BoxKeys, AKeyHeldAtOpeningCountsOnlyOnceReleased) {
  EnsureVideo();
  // The box's window is the last one shown.
  std::uint32_t shown = 0;
  const SDL_EventFilter watchShown = [](void* seen, SDL_Event* e) {
    if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_SHOWN)
      *static_cast<std::uint32_t*>(seen) = e->window.windowID;
    return 0;
  };
  SDL_AddEventWatch(watchShown, &shown);
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    std::set<SDL_Keycode> held = c.HeldAtOpen;
    TSdlMessageDialog box("Result:7", "Zelvrand", false, nullptr,
                          [&held](SDL_Keycode key) { return held.count(key) != 0; });
    shown = 0;
    box.Open();
    Pump();
    ASSERT_NE(shown, 0u) << "the box's window was not shown";
    const std::uint32_t own = shown;
    for (const TAction& a : c.Actions) {
      switch (a.Step) {
        case TStep::Press:
          held.insert(a.Key);
          Send(KeyEvent(SDL_KEYDOWN, a.Key, own));
          break;
        case TStep::Repeat:
          Send(KeyEvent(SDL_KEYDOWN, a.Key, own, 1));
          break;
        case TStep::Release:
          held.erase(a.Key);
          Send(KeyEvent(SDL_KEYUP, a.Key, own));
          break;
        case TStep::ReleaseElsewhere:
          held.erase(a.Key);
          Send(KeyEvent(SDL_KEYUP, a.Key, 0));
          break;
        case TStep::ReleaseUnheard:
          held.erase(a.Key);
          break;
        case TStep::FocusGained: {
          SDL_Event e{};
          e.type = SDL_WINDOWEVENT;
          e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
          e.window.windowID = own;
          Send(e);
          break;
        }
      }
    }
    EXPECT_EQ(box.Closed(), c.Closes);
  }
  SDL_DelEventWatch(watchShown, &shown);
}

}  // namespace
