#pragma once
// What the forms and the drawing surface need of the window system: top-level windows,
// presenting a back surface in one, the modal message box and the mouse pointer. The
// stand-ins (Forms, DXDraws) own this interface; the platform beneath implements it
// (platform/sdl/ with platform/desktop/ or platform/web/), so that no SDL type appears above
// it.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/Surface.h"

struct TPlatformEvent;

// Starts the window system once and watches its connection (a broken one goes to the
// session-loss handler of platform/Events.h); raises Exception when the display cannot be used.
void StartPlatform();

// A top-level window of the program.
class TPlatformWindow {
 public:
  virtual ~TPlatformWindow() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  // Asks the window system to raise the window and give it the keyboard focus.
  virtual void Activate() = 0;
  // Whether this window has the keyboard focus (foreground input devices read only then).
  virtual bool HasFocus() const = 0;
  // Sets the window's icon from the bytes of an .ico file; bytes that are not such an icon
  // leave the window system's default.
  virtual void SetIcon(std::span<const std::uint8_t> icoBytes) = 0;
  // Asks for the title-bar buttons of the window's border icons before it is first shown: the
  // close box and window menu with systemMenu, the minimise and maximise buttons only when
  // asked for. A window system that takes no such request draws its own (the default).
  virtual void SetBorderIcons(bool systemMenu, bool minimizeBox, bool maximizeBox) {
    (void)systemMenu, (void)minimizeBox, (void)maximizeBox;
  }

  // Told by the application's dispatch of the events that concern this window (a close
  // request, an exposed client area, the focus).
  std::function<void(const TPlatformEvent& event)> OnEvent;
};

// A hidden window with its client area width by height at (x, y), of fixed size unless
// resizable. Raises Exception when it cannot be made.
[[nodiscard]] std::unique_ptr<TPlatformWindow> CreatePlatformWindow(const std::string& caption,
                                                                    int x, int y, int width,
                                                                    int height, bool resizable);

// Presents a back surface in a window, one frame per display refresh.
class TVideoOutput {
 public:
  virtual ~TVideoOutput() = default;
  // The pixel format the back surface should have (the window's).
  virtual TPixelFormat PixelFormat() const = 0;
  // Copies the surface (of the size given at creation) to the window; with wait, at most one
  // present per display refresh (the vertical blank where the display waits for it, the
  // platform's own pacing where it does not). False when the objects behind it are lost and
  // could not be rebuilt: the frame is skipped.
  [[nodiscard]] virtual bool Present(const TSurface& surface, bool wait) = 0;
  // Rebuilds what a lost render target (or with deviceLost, a lost device) took; false when
  // that fails.
  [[nodiscard]] virtual bool Restore(bool deviceLost) = 0;
  // Frames presented so far, repaints included.
  virtual int Presents() const = 0;
};

// Sets up presenting a width by height surface in the window. Raises Exception when it
// cannot.
[[nodiscard]] std::unique_ptr<TVideoOutput> CreateVideoOutput(TPlatformWindow& window, int width,
                                                              int height);

// Shows or hides the mouse pointer over the program's windows; nothing while the platform has
// not started.
void ShowPointer(bool visible);

// The modal message box: the caption, the text, an optional stop icon and one OK button. Its
// own events (keys, clicks, its close box) are handled inside the platform while the box is
// open; the application's loop only sees that something happened.
class TMessageDialog {
 public:
  virtual ~TMessageDialog() = default;
  // Shows the box above its owner and gives it the keyboard focus.
  virtual void Open() = 0;
  // Whether the box was dismissed: Enter, Space, Escape, a click on OK or its close box.
  virtual bool Closed() const = 0;
  virtual void Close() = 0;
};

// A hidden box sized to its text and centred on the screen, modal for `owner` when there is
// one. Raises Exception when its window or face cannot be made.
[[nodiscard]] std::unique_ptr<TMessageDialog> CreateMessageDialog(const std::string& text,
                                                                  const std::string& caption,
                                                                  bool stopIcon,
                                                                  TPlatformWindow* owner);
