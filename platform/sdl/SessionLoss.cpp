#include "platform/sdl/SessionLoss.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/Events.h"

namespace {

// Process-wide by nature: the display library's handler is a plain function without user data.
std::atomic<TSessionLossHandler> gHandler{nullptr};

}  // namespace

void LoseSession(const std::string& cause) {
  if (const TSessionLossHandler handler = gHandler.load()) handler(cause);
  std::fprintf(stderr, "%s\n", cause.c_str());
  std::fflush(nullptr);
  std::_Exit(1);
}

void SetSessionLossHandler(TSessionLossHandler handler) {
  gHandler.store(handler);
}

void WaitForEvent(SDL_Event& event) {
  // Without a time limit the wait comes back only with an event, or on an error.
  if (SDL_WaitEvent(&event) != 1)
    LoseSession(std::string("waiting for events failed: ") + SDL_GetError());
}
