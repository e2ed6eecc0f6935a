#pragma once
// The modal message box window behind TMessageDialog: caption, text, an optional stop icon
// and one OK button.
#include <SDL_keycode.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Window.h"

union SDL_Event;
struct SDL_Window;
class TFont;
class TSdlWindow;

// Whether a key (an SDL key code) is held down on the keyboard now.
using THeldKeyQuery = std::function<bool(SDL_Keycode key)>;

class TSdlMessageDialog final : public TMessageDialog {
 public:
  // Creates the box hidden, sized to its text and centred on the screen. Whether a key is held
  // is asked of `heldKey`; without one, of the window system (SystemKeyHeld) where it can tell,
  // else of SDL's keyboard state.
  TSdlMessageDialog(const std::string& text, const std::string& caption, bool stopIcon,
                    TPlatformWindow* owner, THeldKeyQuery heldKey = {});
  ~TSdlMessageDialog() override;
  TSdlMessageDialog(const TSdlMessageDialog&) = delete;
  TSdlMessageDialog& operator=(const TSdlMessageDialog&) = delete;

  void Open() override;
  bool Closed() const override { return FClosed; }
  void Close() override;

 private:
  // The box's own events: Enter, Space, Escape, a click on OK or the close box dismiss it.
  // A key counts only when its press begins while the box is open: a key already held when
  // the box opened does nothing until it has been released, and auto-repeat never counts.
  void HandleEvent(const SDL_Event& event);
  // Whether a key is held down now, as the window system or SDL tells.
  bool SystemHeld(SDL_Keycode key) const;
  // Forgets the keys held since the box opened that are no longer held.
  void ForgetReleasedKeys();
  // Draws the box into its window.
  void Paint();
  // Enables the owner that this box disabled, unless another open box keeps it disabled.
  void EnableOwner();

  std::string FText;
  bool FStopIcon;
  THeldKeyQuery FHeldKey;
  bool FClosed = false;
  bool FOpen = false;
  // The window the box is modal for (null when there is none), and whether this box disabled it.
  SDL_Window* FOwner = nullptr;
  bool FOwnerDisabled = false;
  bool FButtonDown = false;
  // The keys that dismiss the box which were held when it opened and have not been released
  // since.
  std::vector<SDL_Keycode> FHeldSinceOpen;
  // Hears the key releases that go to other windows (or that SDL drops) while the box is open.
  int FReleaseListener = 0;
  bool FHearingSystem = false;
  std::unique_ptr<TFont> FFont;
  std::unique_ptr<TSdlWindow> FWindow;
  // The whole factor the box is enlarged by, its main window's.
  int FScale = 1;
  int FWidth = 0, FHeight = 0;
  int FButtonX = 0, FButtonY = 0, FButtonW = 0, FButtonH = 0;
};

// The face used for message texts: one that really covers Japanese, else the plain sans-serif.
std::string DialogFontFile();
