#include "platform/System.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

std::uint32_t RandSeed = 0;

std::int32_t Random(std::int32_t n) {
  RandSeed = RandSeed * 0x08088405u + 1u;
  // The product is taken unsigned; n is never negative where the game draws.
  return static_cast<std::int32_t>(
      (static_cast<std::uint64_t>(RandSeed) * static_cast<std::uint32_t>(n)) >> 32);
}

void Randomize() {
  using namespace std::chrono;
  const auto now = system_clock::now().time_since_epoch();
  const auto msToday = duration_cast<milliseconds>(now).count() % (24LL * 60 * 60 * 1000);
  RandSeed = static_cast<std::uint32_t>(msToday);
}

std::int64_t Round(double x) {
  // nearbyint follows the current rounding mode, which is round-half-even by default.
  return static_cast<std::int64_t>(std::nearbyint(x));
}

void Halt(int exitCode) {
  std::exit(exitCode);
}
