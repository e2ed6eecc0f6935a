#pragma once
// A file's whole content as bytes, and a file made of given bytes: what the tests read back
// from the game's files and the simulator's output, and what they put in place beforehand.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The whole file, byte for byte; "" when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes or replaces the file with exactly `bytes`.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
