#pragma once
// A top-level SDL window as the forms and the input devices see it.
#include <cstdint>
#include <string>

#include "platform/Forms.h"

struct SDL_Window;

class TPlatformWindow {
 public:
  // Creates the window hidden, its client area w by h at (x, y); fixed size unless resizable.
  TPlatformWindow(const std::string& caption, int x, int y, int w, int h, bool resizable,
                  std::uint32_t extraFlags = 0);
  ~TPlatformWindow();
  TPlatformWindow(const TPlatformWindow&) = delete;
  TPlatformWindow& operator=(const TPlatformWindow&) = delete;

  SDL_Window* Sdl() const { return FWindow; }
  std::uint32_t Id() const;
  void Show();
  void Hide();
  // Sets the program icon from the embedded "Zelvrand.ico".
  void SetProgramIcon();
  // Asks the window system to give this window the keyboard focus.
  void Activate();
  bool HasFocus() const;

  // The form this window belongs to (null for dialogs).
  TForm* Form = nullptr;

 private:
  SDL_Window* FWindow;
};

// Whether this window has the keyboard focus (foreground input devices read only then).
bool WindowHasInputFocus(HWND window);

// The window with this SDL window id, or null.
TPlatformWindow* FindPlatformWindow(std::uint32_t id);

// Starts SDL's video once (dummy or real driver as SDL chooses); raises Exception.
void EnsureVideo();
