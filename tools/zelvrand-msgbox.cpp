// Shows one message box as the game shows it, captioned "Zelvrand", and waits until it is
// dismissed. Usage: zelvrand-msgbox [--raise-game FOLDER] [--error] TEXT
// With --error the box is the default error box: the stop icon and the full-stop rule.
// With --raise-game the game running in FOLDER is brought to the front first, and again once
// the box is dismissed (the launcher's answer to a second start).
// Real-window tests put it beside the game's own box to compare the two pixel for pixel.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "platform/Forms.h"
#include "platform/QuitSignals.h"
#include "platform/System.h"
#include "platform/linux/GameWindow.h"

int main(int argc, char** argv) {
  int first = 1;
  std::string gameFolder;
  if (argc > 2 && std::strcmp(argv[1], "--raise-game") == 0) {
    gameFolder = argv[2];
    first = 3;
  }
  const bool error = argc - first == 2 && std::strcmp(argv[first], "--error") == 0;
  if (argc - first != 1 && !error) {
    std::fprintf(stderr, "usage: zelvrand-msgbox [--raise-game FOLDER] [--error] TEXT\n");
    return 2;
  }
  // A window manager may refuse; the box says what happened all the same.
  if (!gameFolder.empty()) BringGameToFront(gameFolder);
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
  if (!gameFolder.empty()) BringGameToFront(gameFolder);
  return 0;
}
