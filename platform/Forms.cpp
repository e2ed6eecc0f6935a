#include "platform/Forms.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/Events.h"
#include "platform/QuitSignals.h"
#include "platform/SysUtils.h"
#include "platform/Window.h"

TApplication* Application = nullptr;

// --- forms ---------------------------------------------------------------------------------

TForm::TForm(TComponent* owner) : TComponent(owner) {}

TForm::~TForm() {
  // Components go before the window they draw into.
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  if (Application != nullptr && Application->MainForm() == this) Application->SetMainForm(nullptr);
}

HWND TForm::Handle() {
  if (!FWindow) {
    FWindow = CreatePlatformWindow(Caption, Left, Top, ClientWidth, ClientHeight,
                                   BorderStyle == TBorderStyle::bsSizeable);
    FWindow->OnEvent = [this](const TPlatformEvent& event) { HandleWindowEvent(event); };
    // The minimise and maximise boxes sit beside the system menu's close box: without the
    // menu there is neither.
    const bool menu = (BorderIcons & biSystemMenu) != 0;
    FWindow->SetBorderIcons(menu, menu && (BorderIcons & biMinimize) != 0,
                            menu && (BorderIcons & biMaximize) != 0);
    if (Application != nullptr && !Application->Icon.empty()) FWindow->SetIcon(Application->Icon);
  }
  return FWindow.get();
}

void TForm::Show() {
  Handle()->Show();
  FVisible = true;
  if (!FShownOnce) {
    FShownOnce = true;
    // Copy first: a listener may add listeners.
    const auto listeners = FFirstShow;
    for (const auto& l : listeners) l.second();
  }
}

void TForm::Close() {
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) {
    try {
      OnClose(this, action);
    } catch (const std::exception&) {
      // The first failure keeps the window open and goes to the error box, so that the user
      // can mend what stopped it and close again. Once told, the user can always close it.
      if (!FCloseFailed) {
        FCloseFailed = true;
        throw;
      }
    }
  }
  if (action == TCloseAction::caNone) return;
  if (Application != nullptr && Application->MainForm() == this) {
    Application->Terminate();
  } else if (FWindow) {
    FWindow->Hide();
    FVisible = false;
  }
}

void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

bool TForm::Focused() const {
  return FWindow && FWindow->HasFocus();
}

int TForm::AddFirstShowListener(std::function<void()> listener) {
  FFirstShow.emplace_back(FNextListener, std::move(listener));
  return FNextListener++;
}
int TForm::AddRepaintListener(std::function<void()> listener) {
  FRepaint.emplace_back(FNextListener, std::move(listener));
  return FNextListener++;
}
int TForm::AddRestoreListener(std::function<void(bool)> listener) {
  FRestore.emplace_back(FNextListener, std::move(listener));
  return FNextListener++;
}

void TForm::RemoveListener(int handle) {
  const auto same = [handle](const auto& l) { return l.first == handle; };
  std::erase_if(FFirstShow, same);
  std::erase_if(FRepaint, same);
  std::erase_if(FRestore, same);
}

void TForm::HandleWindowEvent(const TPlatformEvent& event) {
  switch (event.Kind) {
    case TPlatformEventKind::peTargetsReset:
    case TPlatformEventKind::peDeviceReset:
      for (const auto& l : FRestore) l.second(event.Kind == TPlatformEventKind::peDeviceReset);
      break;
    case TPlatformEventKind::peClose:
      // A window behind a modal box is disabled: it cannot be closed meanwhile.
      if (Application == nullptr || !Application->ModalOpen()) Close();
      break;
    case TPlatformEventKind::peExposed:
      for (const auto& l : FRepaint) l.second();
      break;
    default:
      break;
  }
}

// --- application ---------------------------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr) {
  if (Application == nullptr) Application = this;
}

TApplication::~TApplication() {
  // Forms (and so their components) are destroyed while the platform still runs.
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
  SetSessionLossHandler([](const std::string& cause) {
    if (Application != nullptr) Application->SessionLost(cause);
  });
  // A session that ends under the program is a quit request that cannot wait in the queue.
  SetSessionEndHandler([] {
    if (Application != nullptr)
      Application->DispatchEvent(TPlatformEvent{TPlatformEventKind::peQuit});
  });
  StartPlatform();
  FPlatformStarted = true;
}

void TApplication::Run() {
  if (FMainForm == nullptr) return;
  FMainForm->Show();
  while (!FTerminated) HandleMessage();
}

void TApplication::CheckActivation() {
  if (!FCheckFocus) return;
  FCheckFocus = false;
  if (!ProgramHasFocus()) SetActive(false);
}

TPlatformEventKind TApplication::PumpOnce(const std::function<bool()>& stop) {
  TPlatformEvent event;
  if (PollPlatformEvent(event)) {
    DispatchEvent(event);
    return event.Kind;
  }
  CheckActivation();
  if (!Idle() || stop()) return TPlatformEventKind::peNone;
  WaitPlatformEvent(event);
  DispatchEvent(event);
  return event.Kind;
}

void TApplication::HandleMessage() {
  PumpOnce([this] { return FTerminated; });
}

bool TApplication::Idle() {
  bool done = true;
  // An error box stops the game where it stands; a tick that keeps failing would otherwise
  // open box inside box without end.
  if (OnIdle && FErrorBoxDepth == 0) {
    done = false;
    // Called on a copy: the handler may replace OnIdle while it runs (the frame timer detaches
    // itself when a tick turns it off), which would destroy the handler in the middle of its call.
    const TIdleEvent handler = OnIdle;
    try {
      handler(this, done);
    } catch (const std::exception& error) {
      HandleException(error);
    }
  }
  return done;
}

int TApplication::AddActivationListener(std::function<void(bool)> listener) {
  FActivation.emplace_back(FNextListener, std::move(listener));
  return FNextListener++;
}

void TApplication::RemoveActivationListener(int handle) {
  std::erase_if(FActivation, [handle](const auto& l) { return l.first == handle; });
}

void TApplication::SetActive(bool active) {
  if (FActive == active) return;
  FActive = active;
  const auto listeners = FActivation;
  for (const auto& l : listeners) l.second(active);
}

void TApplication::DispatchEvent(const TPlatformEvent& event) {
  try {
    switch (event.Kind) {
      case TPlatformEventKind::peQuit:
        if (OnQuitRequest)
          OnQuitRequest();
        else
          Terminate();
        return;
      case TPlatformEventKind::peTargetsReset:
      case TPlatformEventKind::peDeviceReset:
        if (FMainForm != nullptr) FMainForm->HandleWindowEvent(event);
        return;
      case TPlatformEventKind::peFocusGained:
        SetActive(true);
        break;
      case TPlatformEventKind::peFocusLost:
        FCheckFocus = true;
        break;
      default:
        break;
    }
    if (event.Window != nullptr && event.Window->OnEvent) event.Window->OnEvent(event);
  } catch (const std::exception& error) {
    HandleException(error);
  }
}

void TApplication::SessionLost(const std::string& cause) {
  // The first caller ends the process. Another thread waits for that; the same thread coming
  // back (its handler failed on the way) ends it at once.
  static std::atomic<bool> ending{false};
  static thread_local bool endingHere = false;
  if (endingHere) std::_Exit(1);
  endingHere = true;
  if (ending.exchange(true)) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  try {
    if (OnSessionLost) {
      OnSessionLost(cause);
    } else {
      std::fprintf(stderr, "%s\n", cause.c_str());
    }
  } catch (...) {
    // Nothing may unwind from here: the caller may be inside SDL or the display library.
  }
  std::fflush(nullptr);
  std::_Exit(1);
}

void TApplication::HandleException(const std::exception& error) {
  ShowException(error);
}

void TApplication::ShowException(const std::exception& error) {
  ++FErrorBoxDepth;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{FErrorBoxDepth};
  MessageBox(ErrorBoxText(error.what()), Title, MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption,
                             std::uint32_t flags) {
  ++FModalDepth;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{FModalDepth};
  if (MessageBoxHook) {
    MessageBoxHook(TMessageBoxRequest{text, caption, flags});
    return 1;
  }
  TPlatformWindow* owner =
      FMainForm != nullptr && FMainForm->HandleAllocated() ? FMainForm->Handle() : nullptr;
  const std::unique_ptr<TMessageDialog> dialog =
      CreateMessageDialog(text, caption, (flags & MB_ICONSTOP) != 0, owner);
  dialog->Open();
  // The nested loop is the application's own, so ticks go on behind the box; its events go to
  // the box itself.
  while (!dialog->Closed()) {
    const TPlatformEventKind kind = PumpOnce([&dialog] { return dialog->Closed(); });
    // Told to end with nobody else to ask (no OnQuitRequest): the loop is over, and so the box
    // closes too, so that the program can end.
    if (kind == TPlatformEventKind::peQuit && !OnQuitRequest) dialog->Close();
  }
  // Closing a modal box gives the focus back to the window it belonged to.
  if (owner != nullptr && FMainForm != nullptr && FMainForm->Visible()) owner->Activate();
  return 1;
}

void ShowMessage(const std::string& text) {
  if (Application != nullptr) Application->MessageBox(text, Application->Title, MB_OK);
}
