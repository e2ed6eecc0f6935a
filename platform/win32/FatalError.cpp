// Windows: the line on standard error (seen when the game is started from a console, and by the
// tests), and Windows' own message box, which needs none of the game's faces or windows.
#include "platform/FatalError.h"

#include <SDL.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/win32/Text.h"

namespace {
// Whether the program was asked to show nothing: SDL's drivers that draw into memory only (the
// tests' and the simulator's). A box would show on the desktop all the same, and wait there.
bool ShowsNothing() {
  const char* driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return driver != nullptr &&
         (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}
}  // namespace

void ReportFatalError(const std::string& text) {
  std::fprintf(stderr, "zelvrand: %s\n", text.c_str());
  std::fflush(stderr);
  if (ShowsNothing()) return;
  std::wstring message = WideText(text);
  if (message.empty()) message = L"Zelvrand cannot go on.";
  // Task-modal: the game's own windows, should any be left, take no input meanwhile.
  MessageBoxW(nullptr, message.c_str(), L"Zelvrand",
              MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}
