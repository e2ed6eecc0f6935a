// Windows has the system's renderer on every desktop, and it says so itself when it is
// software: the desktop's video output always tries it first.
#include "platform/GpuDevice.h"

bool GpuDevicePresent() {
  return true;
}
