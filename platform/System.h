#pragma once
// The run-time library the game relies on: its base exception, the random generator,
// rounding and the process exit.
#include <cstdint>
#include <exception>
#include <string>

// Base of every error the program raises; carries the text shown to the player.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  std::string Message;
};

// State of the random generator. Set it directly to replay a game from a seed.
extern std::uint32_t RandSeed;

// Steps the generator (RandSeed := RandSeed * 0x08088405 + 1) and returns
// (RandSeed * n) >> 32 taken in 64 bits: a whole number from 0 to n - 1 for n >= 1.
std::int32_t Random(std::int32_t n);

// Seeds the generator with the milliseconds since midnight UTC.
void Randomize();

// To the nearest integer, an exact half to the even neighbour (2.5 -> 2, 3.5 -> 4).
std::int64_t Round(double x);

// Ends the process at once through the normal exit path (atexit handlers run).
[[noreturn]] void Halt(int exitCode);

// The folder holding the running program's file, without a trailing separator; empty when the
// system does not tell (platform/posix/Executable.cpp).
std::string ExecutableFolder();
