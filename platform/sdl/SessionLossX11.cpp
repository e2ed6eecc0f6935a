// The X11 form of watching the display connection; built where SDL talks to an X server.
#include <SDL.h>
// After SDL: the display library's header defines names such as None and Bool as macros.
#include <X11/Xlib.h>

#include <cstring>

#include "platform/sdl/SessionLoss.h"

namespace {

// Returning from here would let the display library end the process with nothing saved, so it
// never returns.
int DisplayConnectionBroken(Display*) {
  LoseSession("the display connection was lost");
}

}  // namespace

void WatchDisplayConnection() {
  const char* driver = SDL_GetCurrentVideoDriver();
  // SDL loads the same display library that the program links, so the handler is SDL's too.
  if (driver != nullptr && std::strcmp(driver, "x11") == 0)
    XSetIOErrorHandler(DisplayConnectionBroken);
}
