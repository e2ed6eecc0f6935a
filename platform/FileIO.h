#pragma once
// The one file call of the string list that tests replace: the write of a save, so that a
// disk can look full partway through. It is replaced for the whole process, not per list,
// because the saves that matter are made by lists the window creates for itself at closing;
// as with the DirectInput factory, nothing in the game replaces it.
#include <cstddef>
#include <functional>
#include <string>

namespace FileIO {

// An open file as the system names it: a descriptor on POSIX systems, a handle on Windows.
#if defined(_WIN32)
using TFile = void*;
#else
using TFile = int;
#endif

// Writes up to size bytes to the open file; returns the number written, or -1 with the
// system's error set (errno; on Windows the thread's last error), as the system's own write does.
using TWriteFunction = std::function<long(TFile file, const void* data, std::size_t size)>;

// Replaces the write call of every later save and returns the previous one; an empty function
// puts back the system's own write.
TWriteFunction SetWrite(TWriteFunction write);

// Writes through the current write call.
long Write(TFile file, const void* data, std::size_t size);

// The system's own write, in the system's file access (what SetWrite puts back).
long SystemWrite(TFile file, const void* data, std::size_t size);

// The errors of the string list's loads and saves, with their texts.
[[noreturn]] void RaiseOpenError(const std::string& fileName);
[[noreturn]] void RaiseCreateError(const std::string& fileName);
[[noreturn]] void RaiseReadError();
[[noreturn]] void RaiseWriteError();

}  // namespace FileIO
