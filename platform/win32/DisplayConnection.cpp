// Windows has no display connection that can break under the program, as an X server's can;
// the end of the user's session is watched by the quit signals (QuitSignals.cpp).
#include "platform/DisplayConnection.h"

void WatchDisplayConnection() {}
