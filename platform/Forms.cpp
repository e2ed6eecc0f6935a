#include "platform/Forms.h"

#include <SDL.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/SysUtils.h"
#include "platform/sdl/Dialog.h"
#include "platform/sdl/SdlDirectInput.h"
#include "platform/sdl/SessionLoss.h"
#include "platform/sdl/Window.h"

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
    FWindow = std::make_unique<TPlatformWindow>(Caption, Left, Top, ClientWidth, ClientHeight,
                                                BorderStyle == TBorderStyle::bsSizeable);
    FWindow->Form = this;
    FWindow->SetProgramIcon();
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
  if (OnClose) OnClose(this, action);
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

void TForm::HandleWindowEvent(const void* sdlEvent) {
  const auto& e = *static_cast<const SDL_Event*>(sdlEvent);
  if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) {
    for (const auto& l : FRestore) l.second(e.type == SDL_RENDER_DEVICE_RESET);
    return;
  }
  if (e.type != SDL_WINDOWEVENT) return;
  switch (e.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      // A window behind a modal box is disabled: it cannot be closed meanwhile.
      if (Application == nullptr || !Application->ModalOpen()) Close();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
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
  EnsureVideo();
  SetSessionLossHandler([](const std::string& cause) {
    if (Application != nullptr) Application->SessionLost(cause);
  });
  WatchDisplayConnection();
  FPlatformStarted = true;
}

void TApplication::Run() {
  if (FMainForm == nullptr) return;
  FMainForm->Show();
  while (!FTerminated) HandleMessage();
}

namespace {
// Focus moves between our own windows in two steps (one loses it, the next gains it); only
// when the queue is drained and no window of ours has it did another program take over.
bool gCheckFocus = false;

void CheckActivation(TApplication& app) {
  if (!gCheckFocus) return;
  gCheckFocus = false;
  if (SDL_GetKeyboardFocus() == nullptr) app.SetActive(false);
}
}  // namespace

void TApplication::HandleMessage() {
  SDL_Event e;
  if (SDL_PollEvent(&e)) {
    DispatchEvent(&e);
    return;
  }
  CheckActivation(*this);
  if (Idle() && !FTerminated) {
    WaitForEvent(e);
    DispatchEvent(&e);
  }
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

void TApplication::AddEventListener(std::function<void(const void*)> listener) {
  FEventListeners.push_back(std::move(listener));
}

void TApplication::SetActive(bool active) {
  if (FActive == active) return;
  FActive = active;
  const auto listeners = FActivation;
  for (const auto& l : listeners) l.second(active);
}

void TApplication::DispatchEvent(const void* sdlEvent) {
  const auto& e = *static_cast<const SDL_Event*>(sdlEvent);
  try {
    // The mouse reports motion and wheel as events; its device counts them between reads.
    SdlDirectInputHandleEvent(e);
    for (const auto& l : FEventListeners) l(sdlEvent);
    switch (e.type) {
      case SDL_QUIT:
        if (OnQuitRequest)
          OnQuitRequest();
        else
          Terminate();
        return;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        if (FMainForm != nullptr) FMainForm->HandleWindowEvent(sdlEvent);
        return;
      case SDL_WINDOWEVENT: {
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) SetActive(true);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) gCheckFocus = true;
        TPlatformWindow* w = FindPlatformWindow(e.window.windowID);
        if (w != nullptr && w->Form != nullptr) w->Form->HandleWindowEvent(sdlEvent);
        return;
      }
      default:
        return;
    }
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
    for (;;) ::pause();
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
  TMessageDialog dialog(text, caption, (flags & MB_ICONSTOP) != 0, owner);
  dialog.Open();
  while (!dialog.Closed()) {
    SDL_Event e;
    if (SDL_PollEvent(&e)) {
      if (dialog.Owns(e)) {
        dialog.HandleEvent(e);
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
          SetActive(true);
        continue;
      }
      if (e.type == SDL_QUIT && !OnQuitRequest) {
        Terminate();
        dialog.Close();
        continue;
      }
      DispatchEvent(&e);
      continue;
    }
    CheckActivation(*this);
    // The nested loop idles like the outer one: ticks go on behind the box.
    if (Idle() && !dialog.Closed()) {
      WaitForEvent(e);
      if (dialog.Owns(e))
        dialog.HandleEvent(e);
      else
        DispatchEvent(&e);
    }
  }
  // Closing a modal box gives the focus back to the window it belonged to.
  if (owner != nullptr && owner->Form != nullptr && owner->Form->Visible()) owner->Activate();
  return 1;
}

void ShowMessage(const std::string& text) {
  if (Application != nullptr) Application->MessageBox(text, Application->Title, MB_OK);
}
