// Zelvrand: program entry.
#include <cstdio>

#include "game/Unit1.h"
#include "platform/Forms.h"

int main(int, char**) {
  TApplication application;
  try {
    Application->Initialize();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zelvrand: %s\n", error.what());
    return 1;
  }
  Application->Title = "Zelvrand";
  try {
    Application->CreateForm(Form1);
  } catch (const std::exception& error) {
    Application->HandleException(error);
  }
  Application->Run();
  return 0;
}
