// The Windows calls of the string list's file access (FileIO.h); the loads and saves made of
// them are platform/FileIO.cpp. Names are UTF-8 in the program and UTF-16 where Windows takes
// them, so folders with names in any language work.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/FileIO.h"
#include "platform/win32/Text.h"

namespace FileIO {

namespace {

// A file on a disk that is not a folder: no console, printer port, pipe or other device.
bool IsRegularFile(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  return ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

TFileInfo InfoOf(const BY_HANDLE_FILE_INFORMATION& info) {
  TFileInfo file;
  file.Size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  file.Links = info.nNumberOfLinks;
  file.Mode = info.dwFileAttributes;
  return file;
}

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

DWORD Chunk(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
}

// What the name leads to, opened for no access at all, which reads nothing from a device and
// takes no pipe's connection; invalid when that fails or it is no regular file (the error
// then says which: ERROR_INVALID_FUNCTION for no regular file).
HANDLE Probe(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE probe =
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return probe;
  if (!IsRegularFile(probe, info)) {
    ::CloseHandle(probe);
    ::SetLastError(ERROR_INVALID_FUNCTION);
    return INVALID_HANDLE_VALUE;
  }
  return probe;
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

std::size_t LastSeparator(const std::string& path) {
  return path.find_last_of("\\/");
}

}  // namespace

long SystemWrite(TFile file, const void* data, std::size_t size) {
  DWORD written = 0;
  if (!::WriteFile(file, data, Chunk(size), &written, nullptr)) return -1;
  return static_cast<long>(written);
}

long ReadAt(TFile file, std::uint64_t offset, void* data, std::size_t size) {
  OVERLAPPED at = At(offset);
  DWORD got = 0;
  if (!::ReadFile(file, data, Chunk(size), &got, &at))
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  return static_cast<long>(got);
}

long WriteAt(TFile file, std::uint64_t offset, const void* data, std::size_t size) {
  OVERLAPPED at = At(offset);
  DWORD put = 0;
  if (!::WriteFile(file, data, Chunk(size), &put, &at)) return -1;
  return static_cast<long>(put);
}

bool Rewind(TFile file) {
  LARGE_INTEGER start{};
  return ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0;
}

bool SetLength(TFile file, std::uint64_t length) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(length);
  return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

bool Sync(TFile file) {
  return ::FlushFileBuffers(file) != 0;
}

bool CloseFile(TFile file) {
  return ::CloseHandle(file) != 0;
}

TEntryKind Lookup(const std::string& path) {
  const std::wstring wide = WideText(path);
  if (wide.empty()) {
    ::SetLastError(ERROR_INVALID_NAME);
    return TEntryKind::ekUnknown;
  }
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TEntryKind::ekMissing
                                                                           : TEntryKind::ekUnknown;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return TEntryKind::ekLink;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TEntryKind::ekOther
                                                       : TEntryKind::ekRegular;
}

// Only a regular file is opened for real, and what was opened is looked at again. For writing it
// is taken with no sharing, as creating it afresh would take it.
TOpened OpenRegular(const std::string& path, TAccess access, TFile& file, TFileInfo& info) {
  const std::wstring wide = WideText(path);
  if (wide.empty()) {
    ::SetLastError(ERROR_INVALID_NAME);
    return TOpened::opFailed;
  }
  BY_HANDLE_FILE_INFORMATION seen{};
  const HANDLE probe = Probe(wide, seen);
  if (probe == INVALID_HANDLE_VALUE)
    return ::GetLastError() == ERROR_INVALID_FUNCTION ? TOpened::opNotRegular : TOpened::opFailed;
  ::CloseHandle(probe);
  const bool write = access == TAccess::acReadWrite;
  // Windows refuses to open a read-only file for writing; this says so where a system under
  // the program lets the administrator through all the same.
  if (write && (seen.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return TOpened::opFailed;
  }
  // Other programs may read a file being loaded but not write it.
  const HANDLE handle = ::CreateFileW(wide.c_str(), write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                                      write ? 0 : FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return TOpened::opFailed;
  if (!IsRegularFile(handle, seen)) {
    ::CloseHandle(handle);
    return TOpened::opNotRegular;
  }
  file = handle;
  info = InfoOf(seen);
  return TOpened::opFile;
}

bool ResolveLinks(const std::string& path, std::string& resolved) {
  BY_HANDLE_FILE_INFORMATION info{};
  const HANDLE probe = Probe(WideText(path), info);
  if (probe == INVALID_HANDLE_VALUE) return false;
  resolved = Utf8Text(FinalPath(probe));
  ::CloseHandle(probe);
  return !resolved.empty();
}

// The new file gets the attributes of the one it replaces (hidden, archive), as a file saved in
// place would keep them.
TCreated CreateNew(const std::string& path, const TFileInfo* like, TFile& file) {
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD attributes =
      like != nullptr && (like->Mode & kept) != 0 ? like->Mode & kept : FILE_ATTRIBUTE_NORMAL;
  const HANDLE handle = ::CreateFileW(WideText(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_NEW, attributes, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    file = handle;
    return TCreated::crFile;
  }
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? TCreated::crExists
                                                                     : TCreated::crFailed;
}

bool TakeOver(TFile, const TFileInfo&) {
  // The attributes were given at creation; the owner is the folder's business.
  return true;
}

bool Replace(const std::string& from, const std::string& to) {
  // Written through to the disk before it returns, the folder's entry included.
  return ::MoveFileExW(WideText(from).c_str(), WideText(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool RemoveFile(const std::string& path) {
  return ::DeleteFileW(WideText(path).c_str()) != 0;
}

void ForEachEntry(const std::string& folder, const std::string& prefix, const std::string& suffix,
                  const std::function<void(const std::string& name, bool regular)>& entry) {
  WIN32_FIND_DATAW found{};
  const HANDLE find =
      ::FindFirstFileExW(WideText(InFolder(folder, prefix + "*" + suffix)).c_str(),
                         FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = Utf8Text(found.cFileName);
    // The pattern also matches names whose short (8.3) form fits it.
    if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
      continue;
    entry(name, (found.dwFileAttributes &
                 (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0);
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
}

std::uint64_t ProcessId() {
  return ::GetCurrentProcessId();
}

// There is no such process, or only a handle to its ended self is left.
bool ProcessEnded(std::uint64_t pid) {
  if (pid == 0 || pid > 0xFFFFFFFFu) return false;
  const HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                       static_cast<DWORD>(pid));
  if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return ended;
}

std::string FolderOf(const std::string& path) {
  const std::size_t separator = LastSeparator(path);
  if (separator == std::string::npos) return ".";
  // "C:\Lank.dat" keeps its root's separator; "C:Lank.dat" has none to cut at.
  if (separator == 0 || (separator == 2 && path[1] == ':')) return path.substr(0, separator + 1);
  return path.substr(0, separator);
}

std::string BaseOf(const std::string& path) {
  const std::size_t separator = LastSeparator(path);
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string InFolder(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
  return folder + "\\" + name;
}

int LastError() {
  return static_cast<int>(::GetLastError());
}

bool IsDiskFull(int error) {
  // ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
  constexpr DWORD quotaExceeded = 1295;
  const auto code = static_cast<DWORD>(error);
  return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL || code == quotaExceeded;
}

std::string ErrorText(int error) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length > 0 && text != nullptr ? std::wstring(text, length) : L"";
  if (text != nullptr) ::LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(error) : Utf8Text(message);
}

}  // namespace FileIO
