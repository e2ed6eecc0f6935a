// Zelvrand: program entry.
#include <cstdio>
#include <cstdlib>

#include "game/Unit1.h"
#include "platform/Forms.h"
#include "platform/QuitSignals.h"

namespace {

// The end of the session or an interrupt: the best level of the games finished so far is
// saved as closing the window would save it, but without boxes, and the program ends.
void QuitRequested() {
  if (Form1 != nullptr) {
    try {
      TCloseAction action = TCloseAction::caHide;
      Form1->FormClose(Form1, action);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "zelvrand: %s\n", error.what());
    }
  }
  if (Application->ModalOpen()) {
    // A box's own loop would carry on (and the boxes after it would open); the best level is
    // on disk, so the process ends here.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  Application->Terminate();
}

}  // namespace

int main(int, char**) {
  InstallQuitSignals();
  TApplication application;
  try {
    Application->Initialize();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zelvrand: %s\n", error.what());
    return 1;
  }
  Application->Title = "Zelvrand";
  Application->OnQuitRequest = QuitRequested;
  // An error while the window is created (FormCreate's included) is shown in the error box
  // before the window appears; the window then opens all the same.
  try {
    Application->CreateForm(Form1);
  } catch (const std::exception& error) {
    Application->HandleException(error);
  }
  Application->Run();
  // The window and its components are destroyed with the application, here.
  return 0;
}
