#pragma once
// The SDL windows behind TPlatformWindow, found again by SDL's window id.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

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
};

// The program's window with this SDL window id, or null.
TSdlWindow* FindSdlWindow(std::uint32_t id);
// The SDL window behind a window of this backend (every TPlatformWindow here is a TSdlWindow).
TSdlWindow& SdlWindow(TPlatformWindow& window);

// Starts SDL's video once, on a driver that shows what it draws: the ones that only draw into
// memory (dummy, offscreen) only when SDL_VIDEODRIVER names them. Raises Exception "cannot open
// a display: " and SDL's reason when there is none.
void EnsureVideo();
