#include "platform/web/Page.h"

#include <SDL.h>
#include <emscripten.h>

#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileIO.h"
#include "platform/Forms.h"
#include "platform/sdl/Events.h"

// SDL's drivers move the keyboard focus with this call of SDL's own; the emscripten driver
// gives its one window the keyboard for good, so the page's focus is handed on here.
extern "C" void SDL_SetKeyboardFocus(SDL_Window* window);

// The script side (platform/web/library.js).
extern "C" void zelvrand_page_watch();

namespace {

std::uint64_t FramesWaited = 0;
// The event that wakes the event loop for the page's own news (a box closed, a failed save);
// 0 until the page is watched.
Uint32 WakeEvent = 0;

// The browser calls back once before it shows its next frame; the program sleeps till then
// (Asyncify keeps its stack), and the page runs meanwhile. The page can read how many frames
// the program has waited for (its tests do).
EM_ASYNC_JS(void, AwaitAnimationFrame, (), {
  await new Promise(function(resolve) { requestAnimationFrame(resolve); });
  Module['zelvrandFrames'] = (Module['zelvrandFrames'] || 0) + 1;
});

// Saves and stores that failed, shown in the error box by the event loop: they happen in the
// page's handlers, which cannot wait for a box.
std::vector<std::exception_ptr>& PendingErrors() {
  static std::vector<std::exception_ptr> errors;
  return errors;
}

void Wake() {
  if (WakeEvent == 0) return;
  SDL_Event event{};
  event.type = WakeEvent;
  // A full queue wakes the loop all the same.
  SDL_PushEvent(&event);
}

// A save or a store that failed while the page was hidden or left, shown in the error box once
// in a page's visit: the page is hidden and left again and again, and each time the same
// failure would wait there for the player.
void ReportHidingError(std::exception_ptr error) {
  static bool reported = false;
  if (std::exchange(reported, true)) return;
  PendingErrors().push_back(std::move(error));
  Wake();
}

void ShowPendingErrors(const SDL_Event& event) {
  if (event.type != WakeEvent || Application == nullptr) return;
  std::vector<std::exception_ptr> errors;
  errors.swap(PendingErrors());
  for (const std::exception_ptr& error : errors) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& shown) {
      Application->ShowException(shown);
    }
  }
}

// SDL reports the page's focus as its window's; the keyboard focus follows it here, which is
// what the application and the input devices ask.
int FollowFocus(void*, SDL_Event* event) {
  if (event->type != SDL_WINDOWEVENT) return 0;
  SDL_Window* window = SDL_GetWindowFromID(event->window.windowID);
  if (window == nullptr) return 0;
  if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST && SDL_GetKeyboardFocus() == window)
    SDL_SetKeyboardFocus(nullptr);
  else if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED && SDL_GetKeyboardFocus() == nullptr)
    SDL_SetKeyboardFocus(window);
  return 0;
}

}  // namespace

bool InPage() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "emscripten") == 0;
}

void WaitForAnimationFrame() {
  if (!InPage()) return;
  AwaitAnimationFrame();
  ++FramesWaited;
}

std::uint64_t AnimationFramesWaited() {
  return FramesWaited;
}

void WatchPage() {
  if (!InPage() || WakeEvent != 0) return;
  WakeEvent = SDL_RegisterEvents(1);
  if (WakeEvent == static_cast<Uint32>(-1)) {
    WakeEvent = 0;
    return;
  }
  SDL_AddEventWatch(FollowFocus, nullptr);
  AddSdlEventListener(ShowPendingErrors);
  zelvrand_page_watch();
}

// Called by the page's script.
extern "C" {

// The page is hidden or left: the best level is saved as the end of a desktop session saves
// it, by the window's close handler without its boxes (the page goes on: it may come back).
// 1 when saved, so that the folder is stored next; 0 when there was nothing to save or the
// save failed (its error box follows, the first time in a visit).
EMSCRIPTEN_KEEPALIVE int ZelvrandSaveSession() {
  TForm* form = Application != nullptr ? Application->MainForm() : nullptr;
  if (form == nullptr || !form->OnClose || Application->Terminated()) return 0;
  try {
    TCloseAction action = TCloseAction::caHide;
    form->OnClose(form, action);
    return 1;
  } catch (...) {
    ReportHidingError(std::current_exception());
    return 0;
  }
}

// The browser refused to store the working folder (private browsing, no space left): reported
// as a file that cannot be made, for the file it concerns. The game goes on; the next save
// tries again.
EMSCRIPTEN_KEEPALIVE void ZelvrandStoreFailed(const char* file) {
  try {
    FileIO::RaiseCreateError(file, "the browser's storage refused it");
  } catch (...) {
    ReportHidingError(std::current_exception());
  }
}

// Something the event loop has to look at happened outside SDL (a box was closed).
EMSCRIPTEN_KEEPALIVE void ZelvrandWake() {
  Wake();
}

}  // extern "C"
