/*
 * Keeps a message box that lives in the page's script, known here only by its number, from
 * construction to removal. Between Open and Close, Closed paces the caller's loop by the shared
 * count of animation frames.
 */
#include "platform/web/Dialog.h"

#include <SDL.h>

#include "platform/System.h"
#include "platform/web/Page.h"

// The script side (platform/web/library.js).
extern "C" {
int zelvrand_box_create(const char* caption, const char* text, int stopIcon);
void zelvrand_box_show(int id);
int zelvrand_box_closed(int id);
void zelvrand_box_close(int id);
void zelvrand_box_remove(int id);
}

std::unique_ptr<TMessageDialog> CreateMessageDialog(const std::string& text,
                                                    const std::string& caption, bool stopIcon,
                                                    TPlatformWindow*) {
  return std::make_unique<TWebMessageDialog>(text, caption, stopIcon);
}

TWebMessageDialog::TWebMessageDialog(const std::string& text, const std::string& caption,
                                     bool stopIcon)
    : FId(zelvrand_box_create(caption.c_str(), text.c_str(), stopIcon ? 1 : 0)) {
  // The destructor does not run after this throw, so the script is never asked to remove box 0.
  if (FId == 0) throw Exception("Cannot show a message box outside a page");
}

TWebMessageDialog::~TWebMessageDialog() {
  zelvrand_box_remove(FId);
}

void TWebMessageDialog::Open() {
  zelvrand_box_show(FId);
  FFramesSeen = AnimationFramesWaited();
  // The game's window hears no keys while the box is open; what it held is let go.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_ResetKeyboard();
}

bool TWebMessageDialog::Closed() const {
  if (zelvrand_box_closed(FId) != 0) return true;
  // With 7 stored by Open and still 7 now, this waits and 8 is stored; had the tick waited itself,
  // a second wait would halve its pace.
  if (AnimationFramesWaited() == FFramesSeen) WaitForAnimationFrame();
  FFramesSeen = AnimationFramesWaited();
  // Asked again, since the page's handlers may have closed the box during the wait.
  return zelvrand_box_closed(FId) != 0;
}

void TWebMessageDialog::Close() {
  zelvrand_box_close(FId);
}
