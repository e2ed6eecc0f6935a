#include "platform/sdl/SessionLoss.h"

#include <SDL.h>
// After SDL: the display library's header defines names such as None and Bool as macros.
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Process-wide by nature: the display library's handler is a plain function without user data.
std::atomic<TSessionLossHandler> gHandler{nullptr};

[[noreturn]] void Lost(const std::string& cause) {
  if (const TSessionLossHandler handler = gHandler.load()) handler(cause);
  std::fprintf(stderr, "%s\n", cause.c_str());
  std::fflush(nullptr);
  std::_Exit(1);
}

// Returning from here would let the display library end the process with nothing saved, so it
// never returns.
int DisplayConnectionBroken(Display*) {
  Lost("the display connection was lost");
}

}  // namespace

void SetSessionLossHandler(TSessionLossHandler handler) {
  gHandler.store(handler);
}

void WatchDisplayConnection() {
  const char* driver = SDL_GetCurrentVideoDriver();
  // SDL loads the same display library that the program links, so the handler is SDL's too.
  if (driver != nullptr && std::strcmp(driver, "x11") == 0)
    XSetIOErrorHandler(DisplayConnectionBroken);
}

void WaitForEvent(SDL_Event& event) {
  // Without a time limit the wait comes back only with an event, or on an error.
  if (SDL_WaitEvent(&event) != 1) Lost(std::string("waiting for events failed: ") + SDL_GetError());
}
