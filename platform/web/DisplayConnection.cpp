// The page's form of the display connection hook (platform/sdl/SessionLoss.h): a page has no
// display connection to lose; its part is the page's own watch (Page.cpp).
#include "platform/sdl/SessionLoss.h"
#include "platform/web/Page.h"

void WatchDisplayConnection() {
  WatchPage();
}
