#pragma once
// The modal message box window behind TMessageDialog: caption, text, an optional stop icon
// and one OK button.
#include <memory>
#include <string>

#include "platform/Window.h"

union SDL_Event;
class TFont;
class TSdlWindow;

class TSdlMessageDialog final : public TMessageDialog {
 public:
  // Creates the box hidden, sized to its text and centred on the screen.
  TSdlMessageDialog(const std::string& text, const std::string& caption, bool stopIcon,
                    TPlatformWindow* owner);
  ~TSdlMessageDialog() override;
  TSdlMessageDialog(const TSdlMessageDialog&) = delete;
  TSdlMessageDialog& operator=(const TSdlMessageDialog&) = delete;

  void Open() override;
  bool Closed() const override { return FClosed; }
  void Close() override { FClosed = true; }

 private:
  // The box's own events: Enter, Space, Escape, a click on OK or the close box dismiss it.
  void HandleEvent(const SDL_Event& event);
  // Draws the box into its window.
  void Paint();

  std::string FText;
  bool FStopIcon;
  bool FClosed = false;
  bool FOpen = false;
  bool FButtonDown = false;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TSdlWindow> FWindow;
  int FWidth = 0, FHeight = 0;
  int FButtonX = 0, FButtonY = 0, FButtonW = 0, FButtonH = 0;
};

// The face used for message texts: one that really covers Japanese, else the plain sans-serif.
std::string DialogFontFile();
