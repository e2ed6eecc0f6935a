#pragma once
// The application object (title, main window, message loop with idle processing, activation,
// the default error box), forms and the modal message box.
//
// platform/ is the stand-in layer the game talks to: one unit per unit of the toolkits it
// stands in for (Forms, Classes, DXDraws, DXSprite, DXClass, DIB, DirectInput, System,
// SysUtils). The stand-ins own three small interfaces to what they sit on: Surface.h (pixels
// and text), Window.h (windows, presenting, the message box, the pointer) and Events.h (the
// event source, quit requests, a lost session), with PlatformDirectInput8Create for the input
// devices. platform/sdl/ implements them on SDL (with platform/desktop/ or platform/web/);
// another backend replaces those folders alone. Each system folder (platform/posix/,
// platform/linux/, platform/win32/, platform/web/) gives what is the operating system's:
// signals, files, faces, the executable's folder. docs/architecture.md draws the layers.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Classes.h"

class TPlatformWindow;
struct TPlatformEvent;
enum class TPlatformEventKind;
// The handle of a window, as the input devices and the drawing surface take it.
using HWND = TPlatformWindow*;

using TNotifyEvent = std::function<void(TComponent* sender)>;
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TComponent* sender, TCloseAction& action)>;
using TIdleEvent = std::function<void(TComponent* sender, bool& done)>;

enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TBorderIcon : std::uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };

// Message box flags, as far as the program uses them.
enum TMessageBoxFlags : std::uint32_t { MB_OK = 0, MB_ICONSTOP = 0x10 };

// A top-level window with its settings; the platform window is made on first need.
class TForm : public TComponent {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  std::string Caption;
  int ClientWidth = 480;
  int ClientHeight = 584;
  int Left = 0;
  int Top = 0;
  TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
  std::uint8_t BorderIcons = biSystemMenu | biMinimize | biMaximize;
  TNotifyEvent OnCreate;
  TCloseEvent OnClose;

  // The window, created (hidden) on first call.
  HWND Handle();
  bool HandleAllocated() const { return FWindow != nullptr; }
  // Shows the window; the first showing tells every OnFirstShow listener, once.
  void Show();
  bool Visible() const { return FVisible; }
  // Runs OnClose with caHide; unless it answers caNone, hides the window, and for the main
  // window ends the message loop. An error raised by OnClose leaves the window open the first
  // time; after that, a close goes ahead whatever OnClose raises (the error was shown once).
  void Close();
  // Runs OnCreate (once the form and its components are complete).
  void DoCreate();
  // Whether this window has the keyboard focus.
  bool Focused() const;

  // Listeners told after the window's first showing (the drawing surface sets up there).
  // Each returns a handle for RemoveListener.
  int AddFirstShowListener(std::function<void()> listener);
  // Listeners for a repaint request (window exposed) and for a lost render target.
  int AddRepaintListener(std::function<void()> listener);
  int AddRestoreListener(std::function<void(bool deviceLost)> listener);
  // Drops the listener of that handle, whichever kind it is; a component that goes before
  // its form calls this for each of its own.
  void RemoveListener(int handle);

 private:
  friend class TApplication;
  // A close request, an exposed client area or a reset of the presenting objects.
  void HandleWindowEvent(const TPlatformEvent& event);
  std::unique_ptr<TPlatformWindow> FWindow;
  bool FVisible = false;
  bool FShownOnce = false;
  // An earlier close failed in OnClose.
  bool FCloseFailed = false;
  std::vector<std::pair<int, std::function<void()>>> FFirstShow;
  std::vector<std::pair<int, std::function<void()>>> FRepaint;
  std::vector<std::pair<int, std::function<void(bool)>>> FRestore;
  int FNextListener = 1;
};

// What a message box was asked to show; handed to the test seam.
struct TMessageBoxRequest {
  std::string Text;
  std::string Caption;
  std::uint32_t Flags = MB_OK;
};

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  std::string Title;
  // The program's icon (an .ico file's bytes, which must outlive the application), carried by
  // every form's window made after it is set; empty, the windows carry the system's default.
  std::span<const std::uint8_t> Icon;
  TForm* MainForm() const { return FMainForm; }

  // Starts the platform (video, fonts). Raises Exception when the display cannot be used.
  void Initialize();
  // Creates a form owned by the application; the first one becomes the main window.
  template <class T>
  void CreateForm(T*& reference) {
    reference = new T(this);
    if (FMainForm == nullptr) FMainForm = reference;
    reference->DoCreate();
  }
  // Makes the form the main window without creating it.
  void SetMainForm(TForm* form) { FMainForm = form; }

  // Shows the main window and dispatches messages until Terminate.
  void Run();
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }

  // One turn of the loop: dispatches a pending message, or runs idle processing when the
  // queue is empty; blocks for the next message when the idle handler is done.
  void HandleMessage();
  // Idle processing once: calls OnIdle while active; errors go to HandleException. Nothing
  // runs while an error box is open. Returns the handler's done flag (true without a call).
  bool Idle();

  // The idle handler (the frame timer attaches itself here).
  TIdleEvent OnIdle;
  bool Active() const { return FActive; }
  // Called when another program becomes active / ours again.
  // Returns a handle for RemoveActivationListener.
  int AddActivationListener(std::function<void(bool active)> listener);
  void RemoveActivationListener(int handle);
  // Set by the platform when the program is asked to end (SIGTERM, SIGINT, session end);
  // the default ends the message loop.
  std::function<void()> OnQuitRequest;
  // Set by the program for the paths on which it ends without its window being closed: the
  // platform cannot go on (the display connection broke, waiting for events failed) or an
  // error that nothing handled. Told the cause, it keeps what must be kept, shows nothing and
  // writes one line on standard error; the process then ends with status 1.
  std::function<void(const std::string& cause)> OnSessionLost;
  // Ends the process on such a path: OnSessionLost with the cause (without it, the cause goes
  // to standard error), then status 1. Callable from any thread; a second call made while the
  // first runs waits for the first to end the process.
  [[noreturn]] void SessionLost(const std::string& cause);

  // The default error box: the text with a full stop added when its last byte sorts after
  // '.', caption Title, a stop icon, one OK button. No ticks run while it is open.
  void HandleException(const std::exception& error);
  void ShowException(const std::exception& error);
  // A modal box with one OK button, centred on the screen; returns when it is closed. Its
  // nested loop keeps running idle processing; the main window has no input focus meanwhile.
  int MessageBox(const std::string& text, const std::string& caption, std::uint32_t flags);
  bool ModalOpen() const { return FModalDepth > 0; }

  // Test seam: when set, a box is handed here instead of opening a window; the handler
  // returns when the box would be closed (it may run Idle() to imitate the nested loop).
  std::function<void(const TMessageBoxRequest&)> MessageBoxHook;

  // Used by the platform: activation changes and the events of the message loop.
  void SetActive(bool active);
  void DispatchEvent(const TPlatformEvent& event);

 private:
  // One turn of a message loop, the application's or a message box's: dispatches one pending
  // event; with none pending, checks the activation, runs idle processing and, once the idle
  // work is done and `stop` does not say the loop is over, waits for the next event. Returns
  // the kind of the event dispatched (peNone when there was none).
  TPlatformEventKind PumpOnce(const std::function<bool()>& stop);
  // Focus moves between our own windows in two steps (one loses it, the next gains it): only
  // when the queue is drained and no window of ours has it did another program take over.
  void CheckActivation();

  TForm* FMainForm = nullptr;
  bool FTerminated = false;
  bool FActive = true;
  bool FPlatformStarted = false;
  // A window of ours lost the focus; CheckActivation looks whether another one has it.
  bool FCheckFocus = false;
  int FModalDepth = 0;
  int FErrorBoxDepth = 0;
  std::vector<std::pair<int, std::function<void(bool)>>> FActivation;
  int FNextListener = 1;
};

extern TApplication* Application;

// The message box of the platform, captioned with the application title: ShowMessage(text).
void ShowMessage(const std::string& text);
