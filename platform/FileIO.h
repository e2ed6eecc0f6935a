#pragma once
// The low-level file calls the string list makes, replaceable so that tests can make a write
// fail partway through a save.
#include <cstddef>
#include <functional>

namespace FileIO {

// Writes up to size bytes to the open descriptor; returns the number written, or -1 with
// errno set, as POSIX write does. Defaults to ::write.
using TWriteFunction = std::function<long(int fd, const void* data, std::size_t size)>;
extern TWriteFunction Write;

// Puts the default write back.
void ResetWrite();

}  // namespace FileIO
