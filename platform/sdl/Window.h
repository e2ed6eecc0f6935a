#pragma once
// The SDL windows behind TPlatformWindow, found again by SDL's window id.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "platform/sdl/Sdl.h"

union SDL_Event;

class TSdlWindow final : public TPlatformWindow {
 public:
  // Creates the window hidden, its client area w by h at (x, y); fixed size unless resizable.
  // Raises Exception when SDL cannot make it.
  TSdlWindow(const std::string& caption, int x, int y, int w, int h, bool resizable,
             std::uint32_t extraFlags = 0);
  ~TSdlWindow() override;
  TSdlWindow(const TSdlWindow&) = delete;
  TSdlWindow& operator=(const TSdlWindow&) = delete;

  void Show() override;
  void Hide() override;
  void Activate() override;
  bool HasFocus() const override;
  void SetIcon(std::span<const std::uint8_t> icoBytes) override;
  void SetBorderIcons(bool systemMenu, bool minimizeBox, bool maximizeBox) override;

  SDL_Window* Sdl() const { return FWindow.get(); }
  std::uint32_t Id() const { return FId; }

  // Enlarges the window (hidden, of fixed size) by the whole factor `scale`: its client area
  // and its position (x, y) scale * (w, h) and scale * (x, y), moved only as far as it must to
  // stay on the display's usable area.
  void EnlargeBy(int scale, int x, int y, int w, int h);
  // The whole factor the window was enlarged by (1 unless EnlargeBy).
  int Scale() const { return FScale; }
  // Whether F11 and Alt+Enter toggle the window between its size and the whole screen.
  bool FullscreenKeys = false;
  // Borderless on the whole of its monitor, with no change of display mode, or back to its size.
  void ToggleFullscreen();
  bool Fullscreen() const;

  // When set, this window's SDL events come here instead of going to the application: the
  // message box handles its own keys, clicks and close box.
  std::function<void(const SDL_Event& event)> OnSdlEvent;

 private:
  struct TBorderIcons {
    bool SystemMenu, Minimize, Maximize;
  };
  // Asks for the border icons once more when SDL shows the window: SDL makes a new system
  // window behind the same SDL window when a renderer needs another kind (OpenGL), and shows
  // that one with its own defaults.
  static int WatchShown(void* self, SDL_Event* event);
  void ApplyBorderIcons();

  TSdlWindowPtr FWindow;
  std::uint32_t FId = 0;
  std::optional<TBorderIcons> FBorderIcons;
  // The icon as read, kept to give the window its larger sizes again on a new system window.
  TSdlSurfacePtr FIcon;
  int FScale = 1;
};

// The whole factor by which the desktop asks for windows to be enlarged (GDK_SCALE, else the
// X resources' Xft.dpi, as the window system behind `window` states them; 1 where it states
// none), reduced as far as needed for a width by height window to fit the usable area of the
// display the window is on.
int DesktopScale(SDL_Window* window, int width, int height);

// The program's windows.
const std::vector<TSdlWindow*>& SdlWindows();
// The program's window with this SDL window id, or null.
TSdlWindow* FindSdlWindow(std::uint32_t id);
// The SDL window behind a window of this backend (every TPlatformWindow here is a TSdlWindow).
TSdlWindow& SdlWindow(TPlatformWindow& window);

// Starts SDL's video once, on a driver that shows what it draws: the ones that only draw into
// memory (dummy, offscreen) only when SDL_VIDEODRIVER names them. Raises Exception "cannot open
// a display: " and SDL's reason when there is none.
void EnsureVideo();
