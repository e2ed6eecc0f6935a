// Bringing the window of a game already running to the front, asked of the X server and its
// window manager on a connection of our own (the program that asks has no window of its own
// yet when it does).
#include "platform/linux/GameWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TCloseDisplay {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using TDisplayPtr = std::unique_ptr<Display, TCloseDisplay>;

// The 32-bit items of a window property of the given type (empty when it is not set).
std::vector<unsigned long> Cardinals(Display* d, Window w, const char* name, Atom type) {
  std::vector<unsigned long> items;
  Atom got = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, type, &got, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    if (got == type && format == 32) {
      const auto* list = reinterpret_cast<const unsigned long*>(data);
      items.assign(list, list + count);
    }
    XFree(data);
  }
  return items;
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? resolved : "";
}

// Whether window w is a window of the game (its class "zelvrand") whose process, on this
// machine, runs in `folder`.
bool IsGameIn(Display* d, Window w, const std::string& folder) {
  XClassHint hint{};
  if (XGetClassHint(d, w, &hint) == 0) return false;
  const bool game = hint.res_class != nullptr && std::strcmp(hint.res_class, "zelvrand") == 0;
  XFree(hint.res_name);
  XFree(hint.res_class);
  if (!game) return false;
  char host[256] = {};
  XTextProperty machine{};
  if (gethostname(host, sizeof host - 1) == 0 && XGetWMClientMachine(d, w, &machine) != 0) {
    const bool here = machine.value != nullptr &&
                      std::strcmp(reinterpret_cast<const char*>(machine.value), host) == 0;
    XFree(machine.value);
    if (!here) return false;
  }
  const std::vector<unsigned long> pid = Cardinals(d, w, "_NET_WM_PID", XA_CARDINAL);
  if (pid.size() != 1) return false;
  const std::string cwd = RealPath("/proc/" + std::to_string(pid[0]) + "/cwd");
  return !cwd.empty() && cwd == RealPath(folder);
}

void SendToRoot(Display* d, Window w, const char* message, long a, long b, long c) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, message, False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = a;
  e.xclient.data.l[1] = b;
  e.xclient.data.l[2] = c;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

}  // namespace

bool BringGameToFront(const std::string& folder) {
  const TDisplayPtr display(XOpenDisplay(nullptr));
  Display* d = display.get();
  if (d == nullptr) return false;
  const Window root = DefaultRootWindow(d);
  // The windows the window manager manages; without one, the top-level windows.
  std::vector<unsigned long> windows = Cardinals(d, root, "_NET_CLIENT_LIST", XA_WINDOW);
  const bool managed = !windows.empty();
  if (!managed) {
    Window parent = 0, rootReturn = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, root, &rootReturn, &parent, &children, &count) != 0 && children != nullptr) {
      windows.assign(children, children + count);
      XFree(children);
    }
  }
  // The game's main window, not one of its boxes (which are transient for it).
  Window game = 0;
  for (const unsigned long w : windows) {
    Window owner = 0;
    if (IsGameIn(d, w, folder) && XGetTransientForHint(d, w, &owner) == 0) {
      game = w;
      break;
    }
  }
  if (game == 0) return false;
  if (managed) {
    // On another desktop, that desktop comes first; then the window manager raises the window,
    // shows it if it was minimised, and gives it the focus. The request comes from a tool that
    // acts on the player's behalf (source 2): the player asked for the game.
    const std::vector<unsigned long> desktop =
        Cardinals(d, game, "_NET_WM_DESKTOP", XA_CARDINAL);
    const std::vector<unsigned long> current =
        Cardinals(d, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    if (desktop.size() == 1 && current.size() == 1 && desktop[0] != 0xFFFFFFFFul &&
        desktop[0] != current[0])
      SendToRoot(d, root, "_NET_CURRENT_DESKTOP", static_cast<long>(desktop[0]), CurrentTime, 0);
    SendToRoot(d, game, "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0);
  } else {
    XMapRaised(d, game);
    XSetInputFocus(d, game, RevertToParent, CurrentTime);
  }
  XSync(d, False);
  return true;
}
