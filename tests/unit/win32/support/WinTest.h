#pragma once
// Windows' own calls for the Windows tests, behind types of their own: windows.h and the
// stand-ins' headers (which use the same names) cannot meet in one file. Names are UTF-8.
#include <cstdint>
#include <string>

namespace wintest {

// The full name of this test program's file, as Windows tells it.
std::string ProgramPath();

// The Windows fonts folder.
std::string FontsFolder();

// A file held open as another program would hold it, closed when destroyed.
class TOpenFile {
 public:
  enum TAccess : unsigned { Read = 1, Write = 2 };
  enum TShare : unsigned { ShareNone = 0, ShareRead = 1, ShareWrite = 2, ShareDelete = 4 };
  // Opens the existing file `path` with the given access and sharing.
  TOpenFile(const std::string& path, unsigned access, unsigned share);
  ~TOpenFile();
  TOpenFile(const TOpenFile&) = delete;
  TOpenFile& operator=(const TOpenFile&) = delete;
  bool Valid() const;

 private:
  void* FHandle;
};

// File attributes as far as the tests look at them.
enum TAttribute : unsigned { ReadOnly = 0x1, Hidden = 0x2 };
// The attributes of `path` (of the name itself, not where a link leads); 0 when there is none.
unsigned Attributes(const std::string& path);
bool SetAttributes(const std::string& path, unsigned attributes);

// Makes `link` a symbolic link to the file `target`; false where this system refuses.
bool MakeFileLink(const std::string& link, const std::string& target);

// This test program started again with `arguments`, and the environment variable `name`
// set to `value` in its environment.
class TProcess {
 public:
  TProcess(const std::string& arguments, const std::string& name, const std::string& value);
  ~TProcess();  // ends the process if it still runs
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;
  bool Started() const;
  // Why it did not start: Windows' error code.
  std::uint32_t StartError() const { return FStartError; }
  // Its process id; it stays the process's while this object holds its handle, even once it
  // has ended.
  std::uint32_t Id() const;
  // Ends it at once, as the task manager's "End task" does.
  void Kill();
  // Its exit code once it has ended, waiting up to `milliseconds`; -1 when it still runs.
  long Wait(unsigned milliseconds);

 private:
  void* FProcess = nullptr;
  std::uint32_t FId = 0;
  std::uint32_t FStartError = 0;
};

// The id of this process.
std::uint32_t ProcessId();

// Sends the end of the session to a hidden window made on this thread for the purpose, as
// Windows sends it to every top-level window: WM_QUERYENDSESSION, then WM_ENDSESSION with
// `ending`. Returns whether the window agreed to the query.
bool SendEndOfSession(bool ending);

// Raises Ctrl+C (or Ctrl+Break) in the console this process shares with its group; false
// when Windows refuses.
bool RaiseConsoleEvent(bool breakKey);

}  // namespace wintest
