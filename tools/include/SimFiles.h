#pragma once
// The simulator's own files on Windows, where the system's calls are needed and its header
// cannot meet the stand-ins' (tools/win32/SimFiles.cpp). Names are UTF-8.
#include <cstddef>
#include <string>

namespace sim {

enum class TFileProblem { None, Folder, NoFolder, NotRegular, TooLarge, System };

struct TFileCheck {
  TFileProblem Problem = TFileProblem::None;
  std::string SystemMessage;  // what the system said, for TFileProblem::System
};

// Reads the whole of `path` into `text`: only a regular file on a disk, opened without any
// access first so that a device or a pipe is only looked at; TooLarge past `limit` bytes.
TFileCheck ReadRegularFile(const std::string& path, std::size_t limit, std::string& text);

// Whether a frame can go to `path`: an existing file must open for writing and be no folder;
// for a new one its folder must exist.
TFileCheck CheckFrameTarget(const std::string& path);

}  // namespace sim
