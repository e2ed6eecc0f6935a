/*
 * Reads whole files and vets output paths through Win32 calls, handing the outcome back as a
 * TFileCheck. Both entry points first convert the path to wide text and report an empty result as
 * an invalid name. They then look at what the path refers to before opening it for data access.
 * Open handles belong to a scoped owner, so the early returns need no clean-up of their own.
 */
#include "SimFiles.h"

#include <windows.h>

#include <system_error>

#include "platform/win32/Text.h"

namespace sim {

namespace {

TFileCheck SystemFailure(DWORD error) {
  return {TFileProblem::System, std::system_category().message(static_cast<int>(error))};
}

class THandle {
 public:
  explicit THandle(HANDLE handle) : FHandle(handle) {}
  ~THandle() {
    if (Valid()) ::CloseHandle(FHandle);
  }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so that is the value tested.
  bool Valid() const { return FHandle != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return FHandle; }

 private:
  HANDLE FHandle;
};

std::string FolderOf(const std::string& file) {
  const std::size_t separator = file.find_last_of("\\/");
  if (separator == std::string::npos) return ".";
  // A root keeps its separator: "C:\a.bmp" gives "C:\", because "C:" alone would mean the drive's
  // current folder.
  if (separator == 0 || (separator == 2 && file[1] == ':')) return file.substr(0, separator + 1);
  return file.substr(0, separator);
}

}  // namespace

TFileCheck ReadRegularFile(const std::string& path, std::size_t limit, std::string& text) {
  text.clear();
  const std::wstring wide = WideText(path);
  if (wide.empty()) return SystemFailure(ERROR_INVALID_NAME);
  {
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened at all and would come back
    // as a system error instead of Folder.
    const THandle probe(::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!probe.Valid()) return SystemFailure(::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(probe.Get()) != FILE_TYPE_DISK) return {TFileProblem::NotRegular, {}};
    if (!::GetFileInformationByHandle(probe.Get(), &info)) return SystemFailure(::GetLastError());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {TFileProblem::Folder, {}};
  }
  const THandle file(::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return SystemFailure(::GetLastError());
  // Checked again because the path may refer to something else by the second open.
  if (::GetFileType(file.Get()) != FILE_TYPE_DISK) return {TFileProblem::NotRegular, {}};
  char chunk[1 << 14];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr))
      return SystemFailure(::GetLastError());
    if (got == 0) return {};
    // Exactly `limit` bytes still pass. On TooLarge or a read error, `text` keeps the chunks read
    // so far.
    if (text.size() + got > limit) return {TFileProblem::TooLarge, {}};
    text.append(chunk, got);
  }
}

TFileCheck CheckFrameTarget(const std::string& path) {
  const std::wstring wide = WideText(path);
  if (wide.empty()) return SystemFailure(ERROR_INVALID_NAME);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {TFileProblem::Folder, {}};
    // OPEN_EXISTING tests write access without truncating the file.
    const THandle file(::CreateFileW(wide.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) return SystemFailure(::GetLastError());
    return {};
  }
  const DWORD folder = ::GetFileAttributesW(WideText(FolderOf(path)).c_str());
  if (folder == INVALID_FILE_ATTRIBUTES || (folder & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return {TFileProblem::NoFolder, {}};
  return {};
}

}  // namespace sim
