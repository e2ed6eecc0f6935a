// The page's form of the display connection watch (platform/DisplayConnection.h): a page has no
// display connection to lose; its part is the page's own watch (Page.cpp).
#include "platform/DisplayConnection.h"
#include "platform/web/Page.h"

void WatchDisplayConnection() {
  WatchPage();
}
