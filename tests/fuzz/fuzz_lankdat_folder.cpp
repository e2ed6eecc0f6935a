// libFuzzer entry for the load and save of "Lank.dat" in a folder built from the input; built
// with clang and -DZELVRAND_FUZZ=ON.
#include <cstdio>
#include <cstdlib>

#include "LankDatFolderCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = CheckLankDatFolder(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
