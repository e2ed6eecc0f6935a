#pragma once
// The modal message box window: caption, text, an optional stop icon and one OK button.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/sdl/Window.h"

union SDL_Event;
class TFont;

class TMessageDialog {
 public:
  // Creates the box hidden, sized to its text and centred on the screen.
  TMessageDialog(const std::string& text, const std::string& caption, bool stopIcon,
                 TPlatformWindow* owner);
  ~TMessageDialog();
  // Shows the box above its owner and gives it the keyboard focus.
  void Open();
  // Whether the event belongs to this box's window.
  bool Owns(const SDL_Event& event) const;
  // Enter, Space, Escape, a click on OK or the close box dismiss the box.
  void HandleEvent(const SDL_Event& event);
  bool Closed() const { return FClosed; }
  void Close() { FClosed = true; }
  // Draws the box into its window.
  void Paint();

 private:
  std::string FText;
  bool FStopIcon;
  bool FClosed = false;
  bool FButtonDown = false;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TPlatformWindow> FWindow;
  int FWidth = 0, FHeight = 0;
  int FButtonX = 0, FButtonY = 0, FButtonW = 0, FButtonH = 0;
};

// The SDL window id of the message box now open (the innermost), or 0.
std::uint32_t OpenDialogWindowId();

// The face used for message texts: one that really covers Japanese, else the plain sans-serif.
std::string DialogFontFile();
