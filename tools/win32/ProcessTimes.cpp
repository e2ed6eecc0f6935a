// The measuring tools' process clocks in Windows' calls (a file of its own: windows.h and the
// game's headers name some things alike).
#include "tools/include/ProcessTimes.h"

#include <windows.h>

namespace {
double Seconds(const FILETIME& t) {
  return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e7;
}
}  // namespace

double CpuSeconds() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  return Seconds(kernel) + Seconds(user);
}

double ProcessAgeMs() {
  FILETIME created, ended, kernel, user, now;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  GetSystemTimePreciseAsFileTime(&now);
  return (Seconds(now) - Seconds(created)) * 1000;
}
