#pragma once
// The message box in a page: an element over the canvas (drawn by the page's script,
// platform/web/library.js, in the bundled Japanese face) with the caption, the text, an
// optional stop icon and one OK button. The ticks go on behind it in the canvas.
#include <cstdint>
#include <string>

#include "platform/Window.h"

class TWebMessageDialog final : public TMessageDialog {
 public:
  // Makes the box, hidden. Raises Exception outside a page.
  TWebMessageDialog(const std::string& text, const std::string& caption, bool stopIcon);
  ~TWebMessageDialog() override;
  TWebMessageDialog(const TWebMessageDialog&) = delete;
  TWebMessageDialog& operator=(const TWebMessageDialog&) = delete;

  // Shows the box over the canvas; the keys held in the game's window are let go, as when a
  // desktop box takes the keyboard from it.
  void Open() override;
  // Whether a fresh Enter, keypad Enter, Space or Escape or a click on OK dismissed it. The
  // box's loop asks this every turn: a turn that did not wait for an animation frame (ticks
  // that present nothing, as before the window is first shown) waits for one here, so that
  // the page gets its turn and the key can arrive.
  bool Closed() const override;
  void Close() override;

 private:
  int FId;
  mutable std::uint64_t FFramesSeen = 0;
};
