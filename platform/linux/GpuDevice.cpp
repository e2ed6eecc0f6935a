#include "platform/linux/GpuDevice.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/GpuDevice.h"

bool RenderNodePresent(const std::string& deviceFolder) {
  std::error_code error;
  std::filesystem::directory_iterator it(std::filesystem::path(deviceFolder) / "dri", error);
  if (error) return false;
  // Stepped with an error code: a folder that goes away while read is merely no GPU.
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::filesystem::path& path = it->path();
    if (path.filename().string().rfind("renderD", 0) != 0) continue;
    // Being there is not enough: the node has to open for this user (not a dangling link,
    // not a permission the user lacks).
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    close(fd);
    return true;
  }
  return false;
}

bool GpuDevicePresent() {
  return RenderNodePresent("/dev");
}

// An X window's surface is put on the screen by the server, which offers no wait for the
// refresh: the video output paces it.
bool DisplayRefreshWaitAvailable() {
  return false;
}
bool WaitForDisplayRefresh() {
  return false;
}
void FinishWindowUpdate() {}
