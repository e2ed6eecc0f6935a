// libFuzzer entry for the reading of the pictures and the icon; built with clang and
// -DZELVRAND_FUZZ=ON.
#include <cstdio>
#include <cstdlib>

#include "PictureCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = CheckPicture(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
