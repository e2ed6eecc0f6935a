// Where the running program's file is, as Linux tells it.
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/System.h"

std::string ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : exe.parent_path().string();
}
