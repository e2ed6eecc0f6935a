#include "platform/sdl/Window.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "platform/System.h"
#include "platform/sdl/Icon.h"
#include "platform/sdl/SessionLoss.h"

namespace {
// Every window of the program, so that an event's window id leads back to its window. SDL's
// ids are the process's, and so is this list.
std::vector<TSdlWindow*>& Windows() {
  static std::vector<TSdlWindow*> windows;
  return windows;
}
}  // namespace

void EnsureVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return;
  // Our own windows decide when the program ends, not the last window closing; and a
  // software renderer should present through shared memory, not a software GL rasteriser.
  // Hints are requests: SDL may not know one, and the program works without it.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_PING, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw Exception(std::string("Cannot open the display: ") + SDL_GetError());
}

void StartPlatform() {
  EnsureVideo();
  WatchDisplayConnection();
}

std::unique_ptr<TPlatformWindow> CreatePlatformWindow(const std::string& caption, int x, int y,
                                                      int width, int height, bool resizable) {
  return std::make_unique<TSdlWindow>(caption, x, y, width, height, resizable);
}

TSdlWindow::TSdlWindow(const std::string& caption, int x, int y, int w, int h, bool resizable,
                       std::uint32_t extraFlags) {
  EnsureVideo();
  std::uint32_t flags = SDL_WINDOW_HIDDEN | extraFlags;
  if (resizable) flags |= SDL_WINDOW_RESIZABLE;
  FWindow.reset(SDL_CreateWindow(caption.c_str(), x, y, w, h, flags));
  if (FWindow == nullptr) throw Exception(std::string("Cannot create a window: ") + SDL_GetError());
  FId = SDL_GetWindowID(FWindow.get());
  Windows().push_back(this);
}

TSdlWindow::~TSdlWindow() {
  std::erase(Windows(), this);
}

void TSdlWindow::Show() {
  SDL_ShowWindow(FWindow.get());
}
void TSdlWindow::Hide() {
  SDL_HideWindow(FWindow.get());
}

void TSdlWindow::SetIcon(std::span<const std::uint8_t> icoBytes) {
  const TSdlSurfacePtr icon = CreateIconSurface(icoBytes);
  if (icon != nullptr) SDL_SetWindowIcon(FWindow.get(), icon.get());
}

void TSdlWindow::Activate() {
  // Window managers may refuse either request; the window then waits to be clicked, as any.
  SDL_RaiseWindow(FWindow.get());
  SDL_SetWindowInputFocus(FWindow.get());
}

bool TSdlWindow::HasFocus() const {
  return SDL_GetKeyboardFocus() == FWindow.get();
}

TSdlWindow* FindSdlWindow(std::uint32_t id) {
  for (TSdlWindow* w : Windows())
    if (w->Id() == id) return w;
  return nullptr;
}

TSdlWindow& SdlWindow(TPlatformWindow& window) {
  return static_cast<TSdlWindow&>(window);
}
