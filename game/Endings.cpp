#include "game/Endings.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "game/Unit1.h"
#include "platform/Classes.h"
#include "platform/FatalError.h"
#include "platform/Forms.h"

namespace {

// The one save of these paths, once tried.
struct TSaveState {
  bool Tried = false;
  std::string Error;  // empty when the save succeeded
};

TSaveState& SaveState() {
  static TSaveState state;
  return state;
}

// Saves the best level as closing the window would, unless that was tried already. The
// window's own close counts as a save that succeeded: it ends the loop only once saved. True
// when this call made the save (or tried to: the error is then in SaveState()).
bool SaveBestLevel() {
  TSaveState& state = SaveState();
  // Before the window exists there is no best level to keep.
  if (state.Tried || Form1 == nullptr) return false;
  state.Tried = true;
  if (Application->Terminated()) return false;
  try {
    TCloseAction action = TCloseAction::caHide;
    Form1->FormClose(Form1, action);
  } catch (const EStreamError& error) {
    // The file's name and what the system said, rather than the box's text.
    state.Error = error.Detail.empty() ? error.what() : error.Detail;
  } catch (const std::exception& error) {
    state.Error = error.what();
  } catch (...) {
    state.Error = "unknown error";
  }
  return true;
}

// The end of the session or an interrupt: the best level is saved as closing the window would
// save it, but without boxes, and the program ends; with a failure status when that save
// failed, so that whoever asked learns that the record is not on disk.
void QuitRequested() {
  if (SaveBestLevel() && !SaveState().Error.empty()) {
    std::fprintf(stderr, "zelvrand: the best level could not be saved: %s\n",
                 SaveState().Error.c_str());
  }
  if (Application->ModalOpen()) {
    // A box's own loop would carry on (and the boxes after it would open); the best level is
    // on disk, so the process ends here.
    std::fflush(nullptr);
    std::_Exit(ExitStatus());
  }
  Application->Terminate();
}

// The program cannot go on: the best level is saved, and one line says why the program ends
// and what became of the best level.
void SessionLost(const std::string& cause) {
  SaveBestLevel();
  std::string line = cause;
  const TSaveState& state = SaveState();
  if (state.Tried) {
    line += state.Error.empty() ? "; best level saved"
                                : "; the best level could not be saved: " + state.Error;
  }
  ReportFatalError(line);
}

std::string ErrorText(const char* what) {
  return std::string("an unexpected error ended the program: ") + what;
}

[[noreturn]] void Terminated() {
  std::string cause = ErrorText("unknown error");
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& error) {
      cause = ErrorText(error.what());
    } catch (...) {
    }
  }
  if (Application != nullptr) Application->SessionLost(cause);
  ReportFatalError(cause);
  std::fflush(nullptr);
  std::_Exit(1);
}

}  // namespace

void InstallEndingHandlers() {
  Application->OnQuitRequest = QuitRequested;
  Application->OnSessionLost = SessionLost;
  std::set_terminate(Terminated);
}

int ExitStatus() {
  return SaveState().Tried && !SaveState().Error.empty() ? 1 : 0;
}

void RunApplication() {
  try {
    Application->Run();
  } catch (const std::exception& error) {
    Application->SessionLost(ErrorText(error.what()));
  } catch (...) {
    Application->SessionLost(ErrorText("unknown error"));
  }
}
