// Shows one message box as the game shows it, captioned "Zelvrand", and waits until it is
// dismissed. Usage: zelvrand-msgbox [--error] TEXT
// With --error the box is the default error box: the stop icon and the full-stop rule.
// Real-window tests put it beside the game's own box to compare the two pixel for pixel.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "platform/Forms.h"
#include "platform/QuitSignals.h"
#include "platform/System.h"

int main(int argc, char** argv) {
  const bool error = argc == 3 && std::strcmp(argv[1], "--error") == 0;
  if (argc != 2 && !error) {
    std::fprintf(stderr, "usage: zelvrand-msgbox [--error] TEXT\n");
    return 2;
  }
  // SIGTERM closes the box (the box's loop ends on a quit request when nobody handles it).
  InstallQuitSignals();
  TApplication application;
  try {
    Application->Initialize();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zelvrand-msgbox: %s\n", e.what());
    return 1;
  }
  Application->Title = "Zelvrand";
  const std::string text = argv[argc - 1];
  if (error)
    Application->HandleException(Exception(text));
  else
    ShowMessage(text);
  return 0;
}
