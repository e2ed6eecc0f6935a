// The page's form of the quit signals: a page gets none. Hiding or leaving it saves the best
// level through the page's own hooks (Page.cpp), and the page may come back after that.
#include "platform/QuitSignals.h"

void InstallQuitSignals() {}
