// The page's form of the quit signals: a page gets none, and it never ends the program's
// session. Hiding or leaving it saves the best level through the page's own hooks (Page.cpp),
// and the page may come back after that and go on.
#include "platform/QuitSignals.h"

void InstallQuitSignals() {}

void SetSessionEndHandler(TSessionEndHandler) {}
