#include "platform/sdl/Window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DisplayConnection.h"
#include "platform/System.h"
#include "platform/sdl/Icon.h"
#include "platform/sdl/Scaling.h"
#include "platform/sdl/WindowSystem.h"

namespace {
// Every window of the program, so that an event's window id leads back to its window. SDL's
// ids are the process's, and so is this list. Never destroyed: a window may go as late as the
// program's end, its owner destroyed by std::exit after every list made on the way.
std::vector<TSdlWindow*>& Windows() {
  static auto* windows = new std::vector<TSdlWindow*>();
  return *windows;
}

// The window's icon is the program's 32 by 32 one at 32, 64 and 128 pixels, every pixel
// repeated: docks and task switchers show it large, and would blur a small one.
constexpr std::array<int, 3> IconFactors{1, 2, 4};

// SDL's drivers that draw into memory only: nothing they draw shows on any screen.
bool DrawsIntoMemoryOnly(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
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
  PrepareWindowSystem();
  // Left to itself, SDL falls back to a driver that draws into memory when no display can be
  // opened, and the game would run unseen until killed. Those drivers serve only who names
  // them in SDL_VIDEODRIVER (the tests and the simulator); otherwise SDL tries the others.
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  const bool choose = asked == nullptr || *asked == '\0';
  if (choose) {
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
      const char* driver = SDL_GetVideoDriver(i);
      if (driver == nullptr || DrawsIntoMemoryOnly(driver)) continue;
      if (!drivers.empty()) drivers += ',';
      drivers += driver;
    }
    if (drivers.empty()) throw Exception("cannot open a display: SDL has no display driver");
    // A hint: should SDL not take it, the check below still refuses what it falls back to.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  const std::string why = SDL_GetError();
  if (choose) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (!started) throw Exception("cannot open a display: " + why);
  const char* driver = SDL_GetCurrentVideoDriver();
  if (choose && (driver == nullptr || DrawsIntoMemoryOnly(driver))) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    throw Exception(std::string("cannot open a display: SDL chose its ") +
                    (driver != nullptr ? driver : "unknown") + " driver, which shows nothing");
  }
}

void StartPlatform() {
  EnsureVideo();
  WatchDisplayConnection();
}

std::unique_ptr<TPlatformWindow> CreatePlatformWindow(const std::string& caption, int x, int y,
                                                      int width, int height, bool resizable) {
  auto window = std::make_unique<TSdlWindow>(caption, x, y, width, height, resizable);
  // On a desktop that scales its programs up, the form is enlarged as a whole, sharply: the
  // frame drawn is the form's own, shown at a whole factor (and so is its place on the screen).
  if (!resizable) window->EnlargeBy(DesktopScale(window->Sdl(), width, height), x, y, width, height);
  // The page's window is the browser's to put on the whole screen.
  const char* driver = SDL_GetCurrentVideoDriver();
  window->FullscreenKeys = driver == nullptr || std::string_view(driver) != "emscripten";
  if (window->FullscreenKeys) HearSystemWindowStates();
  return window;
}

int DesktopScale(SDL_Window* window, int width, int height) {
  const std::optional<double> scale =
      DesktopScaleSetting(std::getenv("GDK_SCALE"), SystemResources(window));
  if (!scale) return 1;
  SDL_Rect area{};
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &area) != 0 || area.w <= 0 || area.h <= 0)
    return 1;
  return FittingFactor(WholeFactor(*scale), width, height, area.w, area.h);
}

void TSdlWindow::EnlargeBy(int scale, int x, int y, int w, int h) {
  FScale = std::max(scale, 1);
  if (FScale == 1) return;
  SDL_SetWindowSize(FWindow.get(), w * FScale, h * FScale);
  x *= FScale;
  y *= FScale;
  SDL_Rect area{};
  const int display = SDL_GetWindowDisplayIndex(FWindow.get());
  if (display >= 0 && SDL_GetDisplayUsableBounds(display, &area) == 0) {
    x = std::max(area.x, std::min(x, area.x + area.w - w * FScale));
    y = std::max(area.y, std::min(y, area.y + area.h - h * FScale));
  }
  SDL_SetWindowPosition(FWindow.get(), x, y);
}

bool TSdlWindow::Fullscreen() const {
  return (SDL_GetWindowFlags(FWindow.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

void TSdlWindow::ToggleFullscreen() {
  // A refusal leaves the window as it is: the key simply does nothing.
  SDL_SetWindowFullscreen(FWindow.get(), Fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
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
  SDL_AddEventWatch(&TSdlWindow::WatchShown, this);
}

TSdlWindow::~TSdlWindow() {
  SDL_DelEventWatch(&TSdlWindow::WatchShown, this);
  std::erase(Windows(), this);
}

int TSdlWindow::WatchShown(void* self, SDL_Event* e) {
  // Called as the event is queued, on the thread that queues it (window events: this one).
  auto* window = static_cast<TSdlWindow*>(self);
  if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_SHOWN &&
      e->window.windowID == window->FId) {
    if (window->FBorderIcons.has_value()) window->ApplyBorderIcons();
    if (window->FIcon != nullptr)
      SetWindowIconSizes(window->FWindow.get(), *window->FIcon, IconFactors);
  }
  return 0;
}

void TSdlWindow::Show() {
  SDL_ShowWindow(FWindow.get());
}
void TSdlWindow::Hide() {
  SDL_HideWindow(FWindow.get());
}

void TSdlWindow::SetIcon(std::span<const std::uint8_t> icoBytes) {
  if (SystemGivesWindowIcons()) return;
  FIcon = CreateIconSurface(icoBytes);
  if (FIcon == nullptr) return;
  SDL_SetWindowIcon(FWindow.get(), FIcon.get());
  SetWindowIconSizes(FWindow.get(), *FIcon, IconFactors);
}

void TSdlWindow::SetBorderIcons(bool systemMenu, bool minimizeBox, bool maximizeBox) {
  FBorderIcons = TBorderIcons{systemMenu, minimizeBox, maximizeBox};
  ApplyBorderIcons();
}

void TSdlWindow::ApplyBorderIcons() {
  const bool resizable = (SDL_GetWindowFlags(FWindow.get()) & SDL_WINDOW_RESIZABLE) != 0;
  SetWindowDecorations(FWindow.get(), FBorderIcons->SystemMenu, FBorderIcons->Minimize,
                       FBorderIcons->Maximize, resizable);
}

void TSdlWindow::Activate() {
  // Window managers may refuse either request; the window then waits to be clicked, as any.
  SDL_RaiseWindow(FWindow.get());
  SDL_SetWindowInputFocus(FWindow.get());
}

bool TSdlWindow::HasFocus() const {
  return SDL_GetKeyboardFocus() == FWindow.get();
}

const std::vector<TSdlWindow*>& SdlWindows() {
  return Windows();
}

TSdlWindow* FindSdlWindow(std::uint32_t id) {
  for (TSdlWindow* w : Windows())
    if (w->Id() == id) return w;
  return nullptr;
}

TSdlWindow& SdlWindow(TPlatformWindow& window) {
  return static_cast<TSdlWindow&>(window);
}
