// The Windows form of the string list's file access: loading a file and saving one so that a
// failed save never costs the previous content. File names are UTF-8 in the program and
// UTF-16 where Windows takes them, so folders with names in any language work.
#include <windows.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/Classes.h"
#include "platform/FileIO.h"
#include "platform/win32/Text.h"

namespace FileIO {

long SystemWrite(TFile file, const void* data, std::size_t size) {
  DWORD written = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
  if (!::WriteFile(file, data, want, &written, nullptr)) return -1;
  return static_cast<long>(written);
}

}  // namespace FileIO

namespace {

using FileIO::RaiseCreateError;
using FileIO::RaiseOpenError;
using FileIO::RaiseReadError;
using FileIO::RaiseWriteError;

// Closes the handle when the scope ends, whichever way.
class THandle {
 public:
  THandle() = default;
  explicit THandle(HANDLE handle) : FHandle(handle) {}
  THandle(THandle&& other) noexcept : FHandle(std::exchange(other.FHandle, INVALID_HANDLE_VALUE)) {}
  THandle& operator=(THandle&& other) noexcept {
    if (this != &other) {
      if (Valid()) ::CloseHandle(FHandle);
      FHandle = std::exchange(other.FHandle, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  ~THandle() {
    if (Valid()) ::CloseHandle(FHandle);
  }
  bool Valid() const { return FHandle != INVALID_HANDLE_VALUE && FHandle != nullptr; }
  HANDLE Get() const { return FHandle; }
  // Closes now and reports whether the close succeeded.
  bool Close() {
    return Valid() && ::CloseHandle(std::exchange(FHandle, INVALID_HANDLE_VALUE)) != 0;
  }

 private:
  HANDLE FHandle = INVALID_HANDLE_VALUE;
};

// A file on a disk that is not a folder: no console, printer port, pipe or other device.
bool IsRegularFile(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  return ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Opens `path` (following links) with `access` and `share` only when it is a regular file,
// and gives an invalid handle for anything else. What the name leads to is first opened for no
// access at all, which reads nothing from a device and takes no pipe's connection; only a
// regular file is then opened for real, and what was opened is looked at again.
THandle OpenRegularFile(const std::wstring& path, DWORD access, DWORD share,
                        BY_HANDLE_FILE_INFORMATION& info) {
  if (path.empty()) return {};
  {
    const THandle probe(::CreateFileW(path.c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!probe.Valid() || !IsRegularFile(probe.Get(), info)) return {};
  }
  THandle file(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid() || !IsRegularFile(file.Get(), info)) return {};
  return file;
}

// Up to `limit` bytes of the open file from its start, into `bytes`; false when reading fails.
bool ReadAtMost(HANDLE file, std::size_t limit, std::string& bytes) {
  bytes.clear();
  char buffer[4096];
  while (bytes.size() < limit) {
    const DWORD want = static_cast<DWORD>(std::min(sizeof buffer, limit - bytes.size()));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(bytes.size());
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(bytes.size()) >> 32);
    DWORD got = 0;
    if (!::ReadFile(file, buffer, want, &got, &at)) return ::GetLastError() == ERROR_HANDLE_EOF;
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  return true;
}

// Writes all of `bytes` at the handle's position through the replaceable write call; false on
// a failure or a write that makes no progress.
bool WriteAll(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long written = FileIO::Write(file, bytes.data() + done, bytes.size() - done);
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// Writes `bytes` at `offset` with the system's own write, for putting old bytes back.
bool WriteAllAt(HANDLE file, const std::string& bytes, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED at{};
    const std::uint64_t where = offset + done;
    at.Offset = static_cast<DWORD>(where);
    at.OffsetHigh = static_cast<DWORD>(where >> 32);
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    if (!::WriteFile(file, bytes.data() + done, want, &put, &at) || put == 0) return false;
    done += put;
  }
  return true;
}

// Cuts or extends the open file to `length` bytes.
bool SetLength(HANDLE file, std::uint64_t length) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(length);
  return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

// The attributes a name has, without following a link; false when there is nothing of that
// name (or a folder on the way is missing), and `error` then holds why.
bool AttributesOf(const std::wstring& path, DWORD& attributes, DWORD& error) {
  attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return true;
  error = ::GetLastError();
  return false;
}

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The full name of the file the handle has open, with every link on the way resolved.
std::wstring FinalPath(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
}

std::size_t LastSeparator(const std::wstring& path) {
  return path.find_last_of(L"\\/");
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t separator = LastSeparator(path);
  if (separator == std::wstring::npos) return L".";
  // "C:\Lank.dat" keeps its root's separator; "C:Lank.dat" has none to cut at.
  if (separator == 0 || (separator == 2 && path[1] == L':')) return path.substr(0, separator + 1);
  return path.substr(0, separator);
}

std::wstring InFolder(const std::wstring& folder, const std::wstring& name) {
  if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
  return folder + L"\\" + name;
}

// Where a save goes: the file the name leads to (through a link), its folder and name there,
// and the file already in place, open for reading and writing, if there is one.
struct TSaveTarget {
  std::wstring Path;
  std::wstring Folder;
  std::wstring Base;
  THandle Existing;
  BY_HANDLE_FILE_INFORMATION Info{};
};

TSaveTarget FindSaveTarget(const std::string& fileName) {
  TSaveTarget target;
  target.Path = WideText(fileName);
  if (target.Path.empty()) RaiseCreateError(fileName);
  DWORD attributes = 0, error = 0;
  if (!AttributesOf(target.Path, attributes, error)) {
    // No such name: a new file is made. Any other failure (no access to a folder on the way)
    // refuses.
    if (!IsMissing(error)) RaiseCreateError(fileName);
  } else {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      // The save goes through the link, as opening the name would, and the link stays. A link
      // that leads nowhere is refused: making its target would make a file wherever the link
      // points, outside the game's folder too.
      BY_HANDLE_FILE_INFORMATION info{};
      const THandle linked =
          OpenRegularFile(target.Path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, info);
      if (!linked.Valid()) RaiseCreateError(fileName);
      target.Path = FinalPath(linked.Get());
      if (target.Path.empty()) RaiseCreateError(fileName);
    }
    // Refused where creating the file afresh with read and write access and no sharing would
    // be refused (a read-only file, a file another program has open), and for anything but a
    // regular file; the probe empties nothing.
    target.Existing = OpenRegularFile(target.Path, GENERIC_READ | GENERIC_WRITE, 0, target.Info);
    if (!target.Existing.Valid()) RaiseCreateError(fileName);
    // Windows refuses to open a read-only file for writing; this says so where a system under
    // the program lets the administrator through all the same.
    if ((target.Info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) RaiseCreateError(fileName);
  }
  target.Folder = FolderOf(target.Path);
  const std::size_t separator = LastSeparator(target.Path);
  target.Base = separator == std::wstring::npos ? target.Path : target.Path.substr(separator + 1);
  return target;
}

// The name of the temporary file that attempt `attempt` of a save of the file `base` by
// process `pid` writes beside it.
std::wstring TemporaryName(const std::wstring& base, std::uint64_t pid, int attempt) {
  return L"." + base + L"." + std::to_wstring(pid) + L"." + std::to_wstring(attempt) + L".tmp";
}

// The process whose save of the file `base` made the temporary file `name`, or 0 when `name`
// is spelt otherwise than a save spells it.
DWORD SaverOf(const std::wstring& name, const std::wstring& base) {
  const std::wstring prefix = L"." + base + L".";
  const std::wstring suffix = L".tmp";
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix))
    return 0;
  // The number part is ASCII digits and dots, or the name is none of ours.
  std::string middle;
  for (std::size_t i = prefix.size(); i < name.size() - suffix.size(); ++i) {
    if (name[i] > 0x7F) return 0;
    middle += static_cast<char>(name[i]);
  }
  const char* const first = middle.data();
  const char* const last = middle.data() + middle.size();
  std::uint64_t pid = 0;
  int attempt = 0;
  const auto [pidEnd, pidError] = std::from_chars(first, last, pid);
  if (pidError != std::errc() || pidEnd == last || *pidEnd != '.') return 0;
  const auto [attemptEnd, attemptError] = std::from_chars(pidEnd + 1, last, attempt);
  if (attemptError != std::errc() || attemptEnd != last) return 0;
  if (pid == 0 || pid > std::numeric_limits<DWORD>::max() || attempt < 0) return 0;
  // No sign and no leading zero, as a save writes them.
  if (TemporaryName(base, pid, attempt) != name) return 0;
  return static_cast<DWORD>(pid);
}

// Whether process `pid` has ended: there is no such process, or only a handle to its ended
// self is left. A process this one may not look at counts as running.
bool ProcessEnded(DWORD pid) {
  const HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return ended;
}

// Removes the temporary files that saves of the file `base` left in `folder` when their
// process was ended midway (killed, or the machine went down): only names a save makes, only
// regular files (no folders, no links), and only where that process no longer runs. A save
// that is still going on elsewhere (a folder shared with another machine) and loses its file
// this way fails at its rename and keeps the old content.
void RemoveStaleTemporaryFiles(const std::wstring& folder, const std::wstring& base) {
  WIN32_FIND_DATAW entry{};
  const HANDLE find =
      ::FindFirstFileExW(InFolder(folder, L"." + base + L".*.tmp").c_str(), FindExInfoBasic, &entry,
                         FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
      continue;
    const DWORD saver = SaverOf(entry.cFileName, base);
    if (saver != 0 && ProcessEnded(saver)) ::DeleteFileW(InFolder(folder, entry.cFileName).c_str());
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
}

// The fresh file beside the target that a save writes before it takes the target's place;
// removed again on every path on which it does not.
class TTemporaryFile {
 public:
  // Invalid when the folder takes no new file. The file gets the attributes of the one it
  // replaces (hidden, archive), as a file saved in place would keep them.
  explicit TTemporaryFile(const TSaveTarget& target) {
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD attributes = target.Existing.Valid() && (target.Info.dwFileAttributes & kept) != 0
                                 ? target.Info.dwFileAttributes & kept
                                 : FILE_ATTRIBUTE_NORMAL;
    for (int attempt = 0; attempt < 1000; ++attempt) {
      FName = InFolder(target.Folder, TemporaryName(target.Base, ::GetCurrentProcessId(), attempt));
      FFile = THandle(
          ::CreateFileW(FName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr));
      if (FFile.Valid()) return;
      const DWORD error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    FName.clear();
  }
  ~TTemporaryFile() {
    // Windows removes no file that is still open.
    FFile.Close();
    if (!FName.empty()) ::DeleteFileW(FName.c_str());
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  bool Valid() const { return !FName.empty(); }
  HANDLE Get() const { return FFile.Get(); }
  const std::wstring& Name() const { return FName; }
  bool Close() { return FFile.Close(); }
  // The file has taken the target's place: nothing to remove any more.
  void Release() { FName.clear(); }

 private:
  std::wstring FName;
  THandle FFile;
};

// Puts the finished temporary file in the target's place. The name is looked at once more
// first, so that something other than a regular file put there since is not replaced. The
// move is written through to the disk before it returns, the folder's entry included.
void ReplaceTarget(TTemporaryFile& temp, const TSaveTarget& target, const std::string& fileName) {
  DWORD attributes = 0, error = 0;
  if (AttributesOf(target.Path, attributes, error)
          ? (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0
          : !IsMissing(error))
    RaiseCreateError(fileName);
  if (!::MoveFileExW(temp.Name().c_str(), target.Path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    RaiseCreateError(fileName);
  temp.Release();
}

// Overwrites the existing file in place with `text`. Used only where the folder takes no new
// file but the file itself may be written; should that fail, the old bytes are put back. Only
// the old bytes a failure can cost are kept: those the text covers, and those that cutting the
// file to the text's length drops, these as far as a load reads (a longer file is none the game
// wrote, and is given back that far).
void OverwriteInPlace(const TSaveTarget& target, const std::string& text) {
  const HANDLE file = target.Existing.Get();
  std::string old;
  if (!ReadAtMost(file, std::max(text.size(), TStringList::MaxLoadBytes), old)) RaiseWriteError();
  bool cut = false;
  LARGE_INTEGER start{};
  if (::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && WriteAll(file, text)) {
    if (SetLength(file, text.size())) {
      if (::FlushFileBuffers(file)) return;
      cut = true;
    }
  }
  WriteAllAt(file, old, 0);
  // The old length too: a longer text made the file grow, a cut made it shrink.
  const std::uint64_t length = cut ? old.size()
                                   : (static_cast<std::uint64_t>(target.Info.nFileSizeHigh) << 32) |
                                         target.Info.nFileSizeLow;
  if (SetLength(file, length)) ::FlushFileBuffers(file);
  RaiseWriteError();
}

}  // namespace

void TStringList::LoadFromFile(const std::string& fileName) {
  BY_HANDLE_FILE_INFORMATION info{};
  // Other programs may read the file meanwhile but not write it.
  const THandle file = OpenRegularFile(WideText(fileName), GENERIC_READ, FILE_SHARE_READ, info);
  if (!file.Valid()) RaiseOpenError(fileName);
  std::string bytes;
  if (!ReadAtMost(file.Get(), MaxLoadBytes, bytes)) RaiseReadError();
  SetText(bytes);
}

void TStringList::SaveToFile(const std::string& fileName) const {
  // The new content goes to a fresh file beside the target and replaces it only once it is
  // completely on disk, so a failed save never costs the previous content.
  TSaveTarget target = FindSaveTarget(fileName);
  const std::string text = Text();
  RemoveStaleTemporaryFiles(target.Folder, target.Base);
  TTemporaryFile temp(target);
  if (!temp.Valid()) {
    // A folder that takes no new file still lets a writable file be written in place.
    if (!target.Existing.Valid()) RaiseCreateError(fileName);
    return OverwriteInPlace(target, text);
  }
  if (!WriteAll(temp.Get(), text) || !::FlushFileBuffers(temp.Get()) || !temp.Close())
    RaiseWriteError();
  // The file kept open against other writers until now would stop the move.
  target.Existing.Close();
  ReplaceTarget(temp, target, fileName);
}
