// A program started from a terminal, a menu entry's launcher or the page has its standard error
// where its user can read it (the terminal, the session's log, the page's console).
#include "platform/FatalError.h"

#include <cstdio>

void ReportFatalError(const std::string& text) {
  std::fprintf(stderr, "zelvrand: %s\n", text.c_str());
  std::fflush(stderr);
}
