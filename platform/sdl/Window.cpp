#include "platform/sdl/Window.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "platform/Resources.h"
#include "platform/System.h"
#include "platform/sdl/Icon.h"

namespace {
std::vector<TPlatformWindow*>& Windows() {
  static std::vector<TPlatformWindow*> windows;
  return windows;
}
}  // namespace

void EnsureVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return;
  // Our own windows decide when the program ends, not the last window closing; and a
  // software renderer should present through shared memory, not a software GL rasteriser.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_PING, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw Exception(std::string("Cannot open the display: ") + SDL_GetError());
}

TPlatformWindow::TPlatformWindow(const std::string& caption, int x, int y, int w, int h,
                                 bool resizable, std::uint32_t extraFlags) {
  EnsureVideo();
  std::uint32_t flags = SDL_WINDOW_HIDDEN | extraFlags;
  if (resizable) flags |= SDL_WINDOW_RESIZABLE;
  FWindow = SDL_CreateWindow(caption.c_str(), x, y, w, h, flags);
  if (FWindow == nullptr) throw Exception(std::string("Cannot create a window: ") + SDL_GetError());
  Windows().push_back(this);
}

TPlatformWindow::~TPlatformWindow() {
  auto& all = Windows();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
  SDL_DestroyWindow(FWindow);
}

std::uint32_t TPlatformWindow::Id() const {
  return SDL_GetWindowID(FWindow);
}
void TPlatformWindow::Show() {
  SDL_ShowWindow(FWindow);
}
void TPlatformWindow::Hide() {
  SDL_HideWindow(FWindow);
}

void TPlatformWindow::SetProgramIcon() {
  SDL_Surface* icon = CreateIconSurface(FindResource("Zelvrand.ico"));
  if (icon == nullptr) return;
  SDL_SetWindowIcon(FWindow, icon);
  SDL_FreeSurface(icon);
}

void TPlatformWindow::Activate() {
  SDL_RaiseWindow(FWindow);
  SDL_SetWindowInputFocus(FWindow);
}

bool TPlatformWindow::HasFocus() const {
  return SDL_GetKeyboardFocus() == FWindow;
}

bool WindowHasInputFocus(HWND window) {
  return window != nullptr && window->HasFocus();
}

TPlatformWindow* FindPlatformWindow(std::uint32_t id) {
  for (TPlatformWindow* w : Windows())
    if (w->Id() == id) return w;
  return nullptr;
}
