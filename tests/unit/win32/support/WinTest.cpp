/*
 * Wraps Win32 calls for tests behind UTF-8 strings, flag bits and plain results. Paths are widened
 * on the way in and narrowed on the way out, and failures come back as an empty string, 0, false
 * or -1. TOpenFile holds a file open with chosen sharing until it is destroyed. TProcess runs the
 * current program again as a child with one more environment variable, and its destructor ends a
 * child that is still running.
 */
#include "WinTest.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <vector>

#include "platform/win32/Text.h"

namespace wintest {

std::string ProgramPath() {
  // Room for the longest path Windows handles; the returned length leaves out the terminator, and
  // a failure gives 0 and so an empty string.
  std::wstring path(32768, L'\0');
  const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  return Utf8Text(path);
}

// The shell allocates the path, and it is freed after a failure too, since CoTaskMemFree accepts
// null.
std::string FontsFolder() {
  PWSTR path = nullptr;
  std::string folder;
  if (::SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &path) == S_OK) folder = Utf8Text(path);
  ::CoTaskMemFree(path);
  return folder;
}

TOpenFile::TOpenFile(const std::string& path, unsigned access, unsigned share) {
  const DWORD rights =
      ((access & Read) != 0 ? GENERIC_READ : 0) | ((access & Write) != 0 ? GENERIC_WRITE : 0);
  // Sharing limits what others may do while this handle is open: with ShareRead alone, another
  // open for writing or deleting fails until the destructor runs.
  const DWORD sharing = ((share & ShareRead) != 0 ? FILE_SHARE_READ : 0) |
                        ((share & ShareWrite) != 0 ? FILE_SHARE_WRITE : 0) |
                        ((share & ShareDelete) != 0 ? FILE_SHARE_DELETE : 0);
  FHandle = ::CreateFileW(WideText(path).c_str(), rights, sharing, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
}

TOpenFile::~TOpenFile() {
  if (Valid()) ::CloseHandle(FHandle);
}

bool TOpenFile::Valid() const {
  // CreateFileW reports failure with this value, not with null.
  return FHandle != INVALID_HANDLE_VALUE;
}

unsigned Attributes(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(WideText(path).c_str());
  // A path that cannot be read gives 0, the same as a file with neither attribute.
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  unsigned result = 0;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) result |= ReadOnly;
  if ((attributes & FILE_ATTRIBUTE_HIDDEN) != 0) result |= Hidden;
  return result;
}

bool SetAttributes(const std::string& path, unsigned attributes) {
  const DWORD value = ((attributes & ReadOnly) != 0 ? FILE_ATTRIBUTE_READONLY : 0) |
                      ((attributes & Hidden) != 0 ? FILE_ATTRIBUTE_HIDDEN : 0);
  // The new value replaces the whole set. NORMAL is valid only by itself, so it stands for "none":
  // attributes 0 clears both flags.
  return ::SetFileAttributesW(WideText(path).c_str(), value == 0 ? FILE_ATTRIBUTE_NORMAL : value);
}

bool MakeFileLink(const std::string& link, const std::string& target) {
  const std::wstring name = WideText(link);
  if (!::CreateSymbolicLinkW(name.c_str(), WideText(target).c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
    return false;
  // Some systems under a program report success and make nothing.
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  // The attributes are those of the link itself, so the target need not exist.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

TProcess::TProcess(const std::string& arguments, const std::string& name,
                   const std::string& value) {
  // The child gets this environment with the one variable added.
  const std::wstring wideName = WideText(name);
  const std::wstring wideValue = WideText(value);
  ::SetEnvironmentVariableW(wideName.c_str(), wideValue.c_str());
  // The quotes keep a program path with spaces in one piece.
  std::wstring command = L"\"" + WideText(ProgramPath()) + L"\" " + WideText(arguments);
  // Its output goes nowhere: the test's own output stays readable.
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE nowhere =
      ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nowhere;
  PROCESS_INFORMATION info{};
  // A system under heavy load may refuse a start now and then: a few tries.
  for (int attempt = 0; attempt < 3 && FProcess == nullptr; ++attempt) {
    // CreateProcessW may write into the command line, hence the mutable buffer. Inheriting handles
    // must be on for the child to receive the NUL handle.
    if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                         &startup, &info)) {
      ::CloseHandle(info.hThread);
      FProcess = info.hProcess;
      FId = info.dwProcessId;
    } else {
      FStartError = ::GetLastError();
      ::Sleep(200);
    }
  }
  if (nowhere != INVALID_HANDLE_VALUE) ::CloseHandle(nowhere);
  ::SetEnvironmentVariableW(wideName.c_str(), nullptr);
}

TProcess::~TProcess() {
  if (FProcess == nullptr) return;
  // A wait of 0 only asks whether the child has ended. Termination is asynchronous, so a killed
  // child is waited for as well.
  if (::WaitForSingleObject(FProcess, 0) != WAIT_OBJECT_0) {
    ::TerminateProcess(FProcess, 1);
    ::WaitForSingleObject(FProcess, 10000);
  }
  ::CloseHandle(FProcess);
}

bool TProcess::Started() const {
  return FProcess != nullptr;
}

std::uint32_t TProcess::Id() const {
  return FId;
}

// The handle stays open, so Wait can still be called afterwards and gives 9, unless the child had
// already ended with its own code.
void TProcess::Kill() {
  if (FProcess == nullptr) return;
  ::TerminateProcess(FProcess, 9);
  ::WaitForSingleObject(FProcess, 10000);
}

// Gives -1 for a child that never started or still runs when the time is up; it may be called
// again.
long TProcess::Wait(unsigned milliseconds) {
  if (FProcess == nullptr || ::WaitForSingleObject(FProcess, milliseconds) != WAIT_OBJECT_0)
    return -1;
  DWORD code = 0;
  ::GetExitCodeProcess(FProcess, &code);
  return static_cast<long>(code);
}

std::uint32_t ProcessId() {
  return ::GetCurrentProcessId();
}

namespace {
LRESULT CALLBACK PlainWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(window, message, wParam, lParam);
}
}  // namespace

bool SendEndOfSession(bool ending) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  // Registered once for the process, as a second registration under the same name would fail.
  static const ATOM windowClass = [instance] {
    WNDCLASSW description{};
    description.lpfnWndProc = PlainWindow;
    description.hInstance = instance;
    description.lpszClassName = L"ZelvrandTestWindow";
    return ::RegisterClassW(&description);
  }();
  const HWND window =
      ::CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(windowClass)), L"test",
                        WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return false;
  // The window belongs to this thread, so SendMessageW calls its procedure directly and no message
  // loop is needed. WM_ENDSESSION follows whatever the answer was.
  const bool agreed = ::SendMessageW(window, WM_QUERYENDSESSION, 0, 0) != 0;
  ::SendMessageW(window, WM_ENDSESSION, ending ? TRUE : FALSE, 0);
  ::DestroyWindow(window);
  return agreed;
}

bool RaiseConsoleEvent(bool breakKey) {
  // Group 0 sends the event to every process on this console, the caller included.
  return ::GenerateConsoleCtrlEvent(breakKey ? CTRL_BREAK_EVENT : CTRL_C_EVENT, 0) != 0;
}

}  // namespace wintest
