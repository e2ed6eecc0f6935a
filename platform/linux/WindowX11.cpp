// The X forms of the window system's hooks (platform/sdl/WindowSystem.h), with the X library
// on SDL's own windows and connection. Under another video driver (Wayland) they change nothing
// and know nothing.
#include <SDL.h>
#include <SDL_syswm.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

// After SDL: the display library's headers define names such as None and Bool as macros.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "platform/sdl/WindowSystem.h"

namespace {

struct TX11Window {
  Display* Connection = nullptr;
  Window Id = 0;
};

// SDL's own connection and window id for the window, when it is on X.
bool OnX11(SDL_Window* window, TX11Window& x) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11)
    return false;
  x.Connection = info.info.x11.display;
  x.Id = info.info.x11.window;
  return x.Connection != nullptr && x.Id != 0;
}

Atom Intern(Display* d, const char* name) {
  return XInternAtom(d, name, False);
}

// The atoms of an ATOM list property (empty when it is not set).
std::vector<Atom> AtomList(Display* d, Window w, Atom property) {
  std::vector<Atom> atoms;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    if (type == XA_ATOM && format == 32) {
      const auto* list = reinterpret_cast<const Atom*>(data);
      atoms.assign(list, list + count);
    }
    XFree(data);
  }
  return atoms;
}

// The Motif hints' fields and bits, as window managers read them.
struct TMotifHints {
  unsigned long Flags, Functions, Decorations;
  long InputMode;
  unsigned long InputStatus;
};
constexpr unsigned long MotifHasFunctions = 1 << 0, MotifHasDecorations = 1 << 1;
constexpr unsigned long MotifResize = 1 << 1, MotifMove = 1 << 2, MotifMinimize = 1 << 3,
                        MotifMaximize = 1 << 4, MotifClose = 1 << 5;
constexpr unsigned long MotifBorder = 1 << 1, MotifResizeHandle = 1 << 2, MotifTitle = 1 << 3,
                        MotifMenu = 1 << 4, MotifMinimizeButton = 1 << 5,
                        MotifMaximizeButton = 1 << 6;

KeySym X11Symbol(int key) {
  switch (key) {
    case SDLK_RETURN:
      return XK_Return;
    case SDLK_KP_ENTER:
      return XK_KP_Enter;
    case SDLK_SPACE:
      return XK_space;
    case SDLK_ESCAPE:
      return XK_Escape;
    default:
      return NoSymbol;
  }
}

}  // namespace

void PrepareWindowSystem() {
  // The game reads keys, never typed text, so it has no use for compose sequences: the input
  // method SDL opens would otherwise read the locale's table of them, some thousands of lines
  // read a character at a time (a third of the time to the first frame). An empty table
  // instead, unless the user names one.
  setenv("XCOMPOSEFILE", "/dev/null", 0);
}

// SDL has made the window transient for its owner (SDL_SetWindowModalFor).
void MarkModalDialog(SDL_Window* window, SDL_Window*) {
  TX11Window x;
  if (!OnX11(window, x)) return;
  const Atom dialog = Intern(x.Connection, "_NET_WM_WINDOW_TYPE_DIALOG");
  XChangeProperty(x.Connection, x.Id, Intern(x.Connection, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&dialog), 1);
  // The window manager takes the states it finds when the window is mapped, and from then on
  // keeps them itself; without one the property stays as written here.
  const Atom state = Intern(x.Connection, "_NET_WM_STATE");
  const Atom modal = Intern(x.Connection, "_NET_WM_STATE_MODAL");
  std::vector<Atom> states = AtomList(x.Connection, x.Id, state);
  bool present = false;
  for (const Atom a : states) present = present || a == modal;
  if (!present) states.push_back(modal);
  XChangeProperty(x.Connection, x.Id, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(states.data()),
                  static_cast<int>(states.size()));
  XFlush(x.Connection);
}

// An X window has the icon it is given, or none.
bool SystemGivesWindowIcons() {
  return false;
}

// X has no disabled windows: the program ignores a window behind a modal box itself.
void SetWindowEnabled(SDL_Window*, bool) {}

void SetWindowDecorations(SDL_Window* window, bool closeBox, bool minimizeBox, bool maximizeBox,
                          bool resizable) {
  TX11Window x;
  if (!OnX11(window, x)) return;
  TMotifHints hints{MotifHasFunctions | MotifHasDecorations, MotifMove, MotifBorder | MotifTitle, 0,
                    0};
  if (closeBox) {
    hints.Functions |= MotifClose;
    hints.Decorations |= MotifMenu;
  }
  if (minimizeBox) {
    hints.Functions |= MotifMinimize;
    hints.Decorations |= MotifMinimizeButton;
  }
  if (maximizeBox) {
    hints.Functions |= MotifMaximize;
    hints.Decorations |= MotifMaximizeButton;
  }
  if (resizable) {
    hints.Functions |= MotifResize;
    hints.Decorations |= MotifResizeHandle;
  }
  const Atom motif = Intern(x.Connection, "_MOTIF_WM_HINTS");
  XChangeProperty(x.Connection, x.Id, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&hints), 5);
  // On a display where no program has named the Motif hints yet, SDL asks for a border by
  // making the window transient for the root window instead, which makes it a dialog of
  // nothing to a window manager started later: the hints say it all now.
  Window parent = 0;
  if (XGetTransientForHint(x.Connection, x.Id, &parent) != 0 &&
      parent == DefaultRootWindow(x.Connection))
    XDeleteProperty(x.Connection, x.Id, XA_WM_TRANSIENT_FOR);
  XFlush(x.Connection);
}

std::optional<bool> SystemKeyHeld(SDL_Window* window, int key) {
  TX11Window x;
  const KeySym symbol = X11Symbol(key);
  if (symbol == NoSymbol || !OnX11(window, x)) return std::nullopt;
  char keys[32] = {};
  XQueryKeymap(x.Connection, keys);
  // Any key of the keyboard that types the symbol counts (a second Enter, say).
  for (int code = 8; code < 256; ++code) {
    if ((keys[code / 8] & (1 << (code % 8))) == 0) continue;
    if (XkbKeycodeToKeysym(x.Connection, static_cast<KeyCode>(code), 0, 0) == symbol) return true;
  }
  return false;
}

namespace {
// SDL hands on the X server's own events while anyone listens. SDL's event queue is the
// process's, and so is this count.
void HearSystemEvents(bool on) {
  static int listeners = 0;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
  if (on && listeners++ == 0) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  if (!on && listeners > 0 && --listeners == 0) SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
}
}  // namespace

void HearSystemKeyEvents(bool on) {
  HearSystemEvents(on);
}

void HearSystemWindowStates() {
  HearSystemEvents(true);
}

std::optional<bool> SystemFullscreenState(const SDL_Event& e, SDL_Window* window) {
  if (e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr || e.syswm.msg->subsystem != SDL_SYSWM_X11)
    return std::nullopt;
  const XEvent& event = e.syswm.msg->msg.x11.event;
  TX11Window x;
  if (event.type != PropertyNotify || !OnX11(window, x) || event.xproperty.window != x.Id ||
      event.xproperty.atom != Intern(x.Connection, "_NET_WM_STATE"))
    return std::nullopt;
  const Atom fullscreen = Intern(x.Connection, "_NET_WM_STATE_FULLSCREEN");
  const std::vector<Atom> states = AtomList(x.Connection, x.Id, Intern(x.Connection, "_NET_WM_STATE"));
  return std::find(states.begin(), states.end(), fullscreen) != states.end();
}

bool IsSystemKeyRelease(const SDL_Event& e) {
  return e.type == SDL_SYSWMEVENT && e.syswm.msg != nullptr &&
         e.syswm.msg->subsystem == SDL_SYSWM_X11 && e.syswm.msg->msg.x11.event.type == KeyRelease;
}

std::string SystemResources(SDL_Window* window) {
  TX11Window x;
  if (!OnX11(window, x)) return {};
  // What the resource manager held when SDL opened its connection (xrdb's RESOURCE_MANAGER).
  const char* resources = XResourceManagerString(x.Connection);
  return resources != nullptr ? resources : "";
}

void SetWindowIconSizes(SDL_Window* window, const SDL_Surface& icon, std::span<const int> factors) {
  TX11Window x;
  if (!OnX11(window, x) || icon.format->format != SDL_PIXELFORMAT_ARGB8888) return;
  // _NET_WM_ICON: for each image its width, its height, then its pixels as ARGB, one to each
  // 32-bit item, which the X library takes as a long whatever a long's width.
  std::vector<unsigned long> items;
  for (const int factor : factors) {
    const int w = icon.w * factor, h = icon.h * factor;
    items.push_back(static_cast<unsigned long>(w));
    items.push_back(static_cast<unsigned long>(h));
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          static_cast<const std::uint8_t*>(icon.pixels) +
          static_cast<std::ptrdiff_t>(y / factor) * icon.pitch);
      for (int i = 0; i < w; ++i) items.push_back(row[i / factor]);
    }
  }
  XChangeProperty(x.Connection, x.Id, Intern(x.Connection, "_NET_WM_ICON"), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(items.data()),
                  static_cast<int>(items.size()));
  XFlush(x.Connection);
}
