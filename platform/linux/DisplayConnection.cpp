// The X form of watching the display connection: SDL's X11 driver loads the same display
// library that the program links, so the library's handler for a broken connection is SDL's
// too.
#include <SDL.h>
// After SDL: the display library's header defines names such as None and Bool as macros.
#include <X11/Xlib.h>

#include <cstring>

#include "platform/DisplayConnection.h"

namespace {

// Returning from here would let the display library end the process with nothing saved, so it
// never returns.
int DisplayConnectionBroken(Display*) {
  LoseSession("the display connection was lost");
}

}  // namespace

void WatchDisplayConnection() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::strcmp(driver, "x11") == 0)
    XSetIOErrorHandler(DisplayConnectionBroken);
}
