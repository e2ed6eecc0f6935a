// Zelvrand: program entry.
#include <cstdio>
#include <cstdlib>

#include "game/Endings.h"
#include "game/Unit1.h"
#include "platform/FatalError.h"
#include "platform/Forms.h"
#include "platform/QuitSignals.h"
#include "platform/Resources.h"

int main(int, char**) {
  InstallQuitSignals();
  TApplication application;
  try {
    Application->Initialize();
  } catch (const std::exception& error) {
    ReportFatalError(error.what());
    return 1;
  }
  Application->Title = "Zelvrand";
  Application->Icon = FindResource("Zelvrand.ico");
  InstallEndingHandlers();
  // An error while the window is created (FormCreate's included) is shown in the error box
  // before the window appears; the window then opens all the same.
  try {
    Application->CreateForm(Form1);
  } catch (const std::exception& error) {
    Application->HandleException(error);
  }
  RunApplication();
  // The window and its components are destroyed with the application, here.
  return ExitStatus();
}
