// The best level in "Lank.dat": how it is read at start-up and written at closing, with the
// boxes each failure shows.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WorkingFolder.h"
#include "game/Unit1.h"
#include "platform/Classes.h"
#include "platform/FakeDirectInput.h"
#include "platform/FileIO.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

namespace fs = std::filesystem;

namespace {

// What one start-up read left behind: the best level and the error box text, if any.
struct TReadOutcome {
  std::uint8_t HighScore = 0;
  std::string Box;
  bool operator==(const TReadOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TReadOutcome& o) {
  return out << "{" << int(o.HighScore) << ", '" << o.Box << "'}";
}

// What one close request left behind: the error box text, if any, and whether the window
// closed (the application was told to end).
struct TCloseOutcome {
  std::string Box;
  bool Closed = false;
  bool operator==(const TCloseOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TCloseOutcome& o) {
  return out << "{'" << o.Box << "', " << (o.Closed ? "closed" : "open") << "}";
}

const std::string OpenBox = "ファイル Lank.dat は開けません.";
const std::string IndexBox = "リストのインデックスが範囲を超えています (0)";
const std::string CreateBox = "ファイル Lank.dat を作成できません.";
const std::string WriteBox = "ストリームへの書き込みエラー.";

// A load that never stops reading must fail in the child, not take the machine's memory.
// (The address sanitizer reserves far more address space than this and sets no limit then.)
void LimitMemory() {
#if !defined(__SANITIZE_ADDRESS__)
  const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
  ::setrlimit(RLIMIT_DATA, &limit);
#endif
}

// Runs job in a child process and hands back what it returned, or "timed out" when it has
// not finished within a few seconds: the child is then killed by its process id, so that a
// load or save that waits fails the test instead of hanging it. riUnprivileged gives up the
// rights of the super-user first (permission bits do not hold back root).
enum TRights { riAsIs, riUnprivileged };
std::string RunInChild(TRights rights, const std::function<std::string()>& job) {
  constexpr int deadlineMs = 10000;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    ::close(pipeFds[0]);
    LimitMemory();
    if (rights == riUnprivileged && ::geteuid() == 0 &&
        (::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(2);
    const std::string result = job();
    const ssize_t ignored = ::write(pipeFds[1], result.data(), result.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  bool finished = false;
  while (!finished) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd waiting{pipeFds[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) == 0) break;
    char buffer[256];
    const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0)
      finished = true;
    else
      result.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeFds[0]);
  if (!finished) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!finished) return "timed out";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return result;
}

// Each test runs the main window, made afresh as the program makes it, in an empty working
// folder; message boxes are recorded instead of shown.
class LankDat : public ::testing::Test {
 protected:
  void SetUp() override {
    FWork = std::make_unique<TWorkingFolder>("zelvrand-lankdat");
    FFolder = FWork->Path();

    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    FInput = std::make_unique<TFakeDirectInput>();
    FApplication = std::make_unique<TApplication>();
    Application->Initialize();
    Application->Title = "Zelvrand";
    Application->MessageBoxHook = [this](const TMessageBoxRequest& box) { FBoxes.push_back(box); };
    try {
      Application->CreateForm(Form1);
    } catch (const std::exception& error) {
      Application->HandleException(error);
    }
    ASSERT_NE(Form1, nullptr);
    FBoxes.clear();
  }
  void TearDown() override {
    FApplication.reset();
    Form1 = nullptr;
    FInput.reset();
    FileIO::SetWrite({});
    FWork.reset();
  }

  // The window's create handler as the start-up runs it; an error goes to the error box.
  TReadOutcome ReadBestLevel() {
    HighScore = 0;
    FBoxes.clear();
    try {
      Form1->DoCreate();
    } catch (const std::exception& error) {
      Application->HandleException(error);
    }
    return TReadOutcome{HighScore, TakeErrorBox()};
  }

  // A close request to the window with `highScore` as the best level.
  TCloseOutcome CloseWindow(std::uint8_t highScore) {
    HighScore = highScore;
    FBoxes.clear();
    try {
      Form1->Close();
    } catch (const std::exception& error) {
      Application->HandleException(error);
    }
    return TCloseOutcome{TakeErrorBox(), Application->Terminated()};
  }

  // The one error box shown, "" when none. More than one box, or a box that is not the
  // application's error box, is described instead, so that it fails the comparison (this also
  // runs in child processes, where a failed expectation would go unseen).
  std::string TakeErrorBox() {
    if (FBoxes.empty()) return "";
    std::string seen;
    for (const TMessageBoxRequest& box : FBoxes) {
      if (!seen.empty()) seen += " | ";
      seen += box.Text;
      if (box.Caption != "Zelvrand" || box.Flags != static_cast<std::uint32_t>(MB_ICONSTOP))
        seen += " [caption '" + box.Caption + "', flags " + std::to_string(box.Flags) + "]";
    }
    return FBoxes.size() == 1 ? seen : std::to_string(FBoxes.size()) + " boxes: " + seen;
  }

  static void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Names in the working folder, so that a left-over temporary file shows.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(FFolder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<TWorkingFolder> FWork;
  fs::path FFolder;
  std::unique_ptr<TFakeDirectInput> FInput;
  std::unique_ptr<TApplication> FApplication;
  std::vector<TMessageBoxRequest> FBoxes;
};

const TCloseOutcome ClosedOutcome{"", true};

struct TReadCase {
  const char* What;
  std::string Bytes;
  std::uint8_t HighScore;
  std::string Box;
};

TEST_F(LankDat, ReadsTheFirstLineAsTheBestLevel) {
  using namespace std::string_literals;
  const TReadCase cases[] = {
      {"digits alone", "12", 12, ""},
      {"digits and CR LF", "12\r\n", 12, ""},
      {"two blanks before", "  12\r\n", 12, ""},
      {"a blank after", "12 \r\n", 1, ""},
      {"a tab before", "\t12\r\n", 1, ""},
      {"letters after", "12abc\r\n", 1, ""},
      {"letters alone", "abc\r\n", 1, ""},
      {"plus sign", "+7\r\n", 7, ""},
      {"minus sign alone", "-\r\n", 1, ""},
      {"blanks alone", "   \r\n", 1, ""},
      {"dollar hex", "$1F\r\n", 31, ""},
      {"0x hex", "0x1F\r\n", 31, ""},
      {"0X hex", "0X1f\r\n", 31, ""},
      {"x hex", "x1F\r\n", 31, ""},
      {"X hex", "X1F\r\n", 31, ""},
      {"hex prefix alone", "$\r\n", 1, ""},
      {"hex with a bad digit", "$1G\r\n", 1, ""},
      {"hex of all 32 bits wraps to -1", "$FFFFFFFF\r\n", 255, ""},
      {"hex past 32 bits", "$100000000\r\n", 1, ""},
      {"300 keeps its low 8 bits", "300\r\n", 44, ""},
      {"256", "256\r\n", 0, ""},
      {"-1", "-1\r\n", 255, ""},
      {"largest 32-bit", "2147483647\r\n", 255, ""},
      {"past the 32-bit range", "2147483648\r\n", 1, ""},
      {"smallest 32-bit", "-2147483648\r\n", 0, ""},
      {"below the 32-bit range", "-2147483649\r\n", 1, ""},
      {"leading zeros", "0012\r\n", 12, ""},
      {"first line empty", "\r\n12\r\n", 1, ""},
      {"lone LF first", "\n12", 1, ""},
      {"lone CR first", "\r12", 1, ""},
      {"lone CR after", "12\r", 12, ""},
      {"lone LF after", "12\n", 12, ""},
      {"LF CR is two breaks", "12\n\r34", 12, ""},
      {"later lines ignored", "12\r\n99\r\nabc\r\n", 12, ""},
      {"NUL ends the text",
       "12\0"s
       "99"s,
       12, ""},
      {"NUL inside the number",
       "1\0"s
       "2\r\n"s,
       1, ""},
      {"NUL first",
       "\0"s
       "12\r\n"s,
       0, IndexBox},
      {"empty file", "", 0, IndexBox},
  };
  for (const TReadCase& c : cases) {
    WriteFile("Lank.dat", c.Bytes);
    const TReadOutcome outcome = ReadBestLevel();
    EXPECT_EQ(outcome.HighScore, c.HighScore) << c.What;
    EXPECT_EQ(outcome.Box, c.Box) << c.What;
  }
}

TEST_F(LankDat, MissingOrUnreadableFileShowsTheOpenError) {
  TReadOutcome outcome = ReadBestLevel();
  EXPECT_EQ(outcome.Box, OpenBox);
  EXPECT_EQ(outcome.HighScore, 0);
  EXPECT_TRUE(FolderEntries().empty()) << "reading must not create the file";

  fs::create_directory("Lank.dat");
  outcome = ReadBestLevel();
  EXPECT_EQ(outcome.Box, OpenBox);
  EXPECT_EQ(outcome.HighScore, 0);
}

TEST_F(LankDat, OpenErrorNamesTheFileAsGiven) {
  TStringList list;
  try {
    list.LoadFromFile("sub/none.dat");
    FAIL() << "no error raised";
  } catch (const EFOpenError& error) {
    EXPECT_EQ(error.Message, "ファイル sub/none.dat は開けません");
  }
}

TEST(StrToIntDef, GivesTheCallersDefault) {
  EXPECT_EQ(StrToIntDef("", 7), 7);
  EXPECT_EQ(StrToIntDef("1 2", -3), -3);
  EXPECT_EQ(StrToIntDef("-$10", 0), -16);
  EXPECT_EQ(StrToIntDef("$7FFFFFFF", 0), 2147483647);
  EXPECT_EQ(StrToIntDef("$80000000", 0), -2147483647 - 1);
}

TEST(ErrorBoxText, AddsAFullStopAfterTextsEndingAbovePeriod) {
  const std::pair<std::string, std::string> cases[] = {
      {"ファイル Lank.dat は開けません", "ファイル Lank.dat は開けません."},
      {"リストのインデックスが範囲を超えています (0)",
       "リストのインデックスが範囲を超えています (0)"},
      {"Disk full", "Disk full."},
      {"done.", "done."},
      {"a-", "a-"},   // 0x2D sorts before '.'
      {"a/", "a/."},  // 0x2F sorts after it
      {"", ""},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(ErrorBoxText(text), shown) << text;
}

TEST_F(LankDat, SavesTheDigitsAndCrLf) {
  const std::pair<std::uint8_t, std::string> cases[] = {
      {37, "\x33\x37\x0D\x0A"}, {0, "0\r\n"}, {5, "5\r\n"}, {255, "255\r\n"}};
  for (const auto& [level, bytes] : cases) {
    EXPECT_EQ(CloseWindow(level), ClosedOutcome);
    EXPECT_EQ(ReadFile("Lank.dat"), bytes) << int(level);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Lank.dat"});
  }
}

TEST_F(LankDat, SaveLeavesOneLineOfSeveral) {
  WriteFile("Lank.dat", "12\r\n99\r\nabc\r\n");
  EXPECT_EQ(ReadBestLevel().HighScore, 12);
  EXPECT_EQ(CloseWindow(HighScore), ClosedOutcome);
  EXPECT_EQ(ReadFile("Lank.dat"), "12\r\n");
}

TEST_F(LankDat, SaveKeepsThePermissionBits) {
  WriteFile("Lank.dat", "3\r\n");
  ASSERT_EQ(::chmod("Lank.dat", 0640), 0);
  EXPECT_EQ(CloseWindow(4), ClosedOutcome);
  struct stat info {};
  ASSERT_EQ(::stat("Lank.dat", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // A new file gets the usual bits of a created file under the process's umask.
  fs::remove("Lank.dat");
  const mode_t previous = ::umask(027);
  EXPECT_EQ(CloseWindow(4), ClosedOutcome);
  ::umask(previous);
  ASSERT_EQ(::stat("Lank.dat", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(LankDat, SaveWritesThroughALink) {
  WriteFile("real.dat", "3\r\n");
  fs::create_symlink("real.dat", "Lank.dat");
  EXPECT_EQ(CloseWindow(9), ClosedOutcome);
  EXPECT_TRUE(fs::is_symlink("Lank.dat"));
  EXPECT_EQ(ReadFile("real.dat"), "9\r\n");
}

TEST_F(LankDat, SaveRefusesAFolderNamedLankDat) {
  fs::create_directory("Lank.dat");
  WriteFile("Lank.dat/inside", "keep");
  // Each close request shows the error and leaves the window open.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(CloseWindow(7), (TCloseOutcome{CreateBox, false}));
    EXPECT_TRUE(fs::is_directory("Lank.dat"));
    EXPECT_EQ(ReadFile("Lank.dat/inside"), "keep");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Lank.dat"});
  }
}

TEST_F(LankDat, WriteFailingMidwayKeepsThePreviousContent) {
  WriteFile("Lank.dat", "12\r\n");
  int calls = 0;
  // The first call writes one byte, the next one finds the disk full.
  FileIO::SetWrite([&calls](int fd, const void* data, std::size_t) -> long {
    if (calls++ == 0) return static_cast<long>(::write(fd, data, 1));
    errno = ENOSPC;
    return -1;
  });
  EXPECT_EQ(CloseWindow(200), (TCloseOutcome{WriteBox, false}));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ReadFile("Lank.dat"), "12\r\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Lank.dat"});

  // A later close with a working disk saves and closes.
  FileIO::SetWrite({});
  EXPECT_EQ(CloseWindow(200), ClosedOutcome);
  EXPECT_EQ(ReadFile("Lank.dat"), "200\r\n");
}

TEST_F(LankDat, WriteWithNoProgressIsAFailure) {
  WriteFile("Lank.dat", "12\r\n");
  FileIO::SetWrite([](int, const void*, std::size_t) -> long { return 0; });
  EXPECT_EQ(CloseWindow(1), (TCloseOutcome{WriteBox, false}));
  EXPECT_EQ(ReadFile("Lank.dat"), "12\r\n");
}

TEST_F(LankDat, SaveRefusesAReadOnlyFileInAWritableFolder) {
  WriteFile("Lank.dat", "12\r\n");
  ASSERT_EQ(::chmod("Lank.dat", 0444), 0);
  ASSERT_EQ(::chmod(FFolder.c_str(), 0777), 0);
  // Replacing the file by rename would succeed here; the save must refuse all the same.
  const std::string shown = RunInChild(riUnprivileged, [this] {
    const TCloseOutcome outcome = CloseWindow(50);
    return outcome.Box + (outcome.Closed ? "|closed" : "|open");
  });
  EXPECT_EQ(shown, CreateBox + "|open");
  EXPECT_EQ(ReadFile("Lank.dat"), "12\r\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Lank.dat"});
}

TEST_F(LankDat, SaveRefusesAFolderThatCannotBeWritten) {
  ASSERT_EQ(::chmod(FFolder.c_str(), 0755), 0);
  const std::string shown = RunInChild(riUnprivileged, [this] {
    const TCloseOutcome outcome = CloseWindow(50);
    return outcome.Box + (outcome.Closed ? "|closed" : "|open");
  });
  EXPECT_EQ(shown, CreateBox + "|open");
  EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(LankDat, WritableFileInAClosedFolderIsWrittenInPlace) {
  WriteFile("Lank.dat", "12\r\n99\r\n");
  ASSERT_EQ(::chmod("Lank.dat", 0666), 0);
  ASSERT_EQ(::chmod(FFolder.c_str(), 0755), 0);
  EXPECT_EQ(RunInChild(riUnprivileged, [this] { return CloseWindow(50).Box; }), "");
  EXPECT_EQ(ReadFile("Lank.dat"), "50\r\n");

  // Failing midway there, the old bytes are put back.
  EXPECT_EQ(RunInChild(riUnprivileged,
                       [this] {
                         FileIO::SetWrite([](int fd, const void* data, std::size_t) -> long {
                           static int calls = 0;
                           if (calls++ == 0) return static_cast<long>(::write(fd, data, 1));
                           errno = ENOSPC;
                           return -1;
                         });
                         return CloseWindow(7).Box;
                       }),
            WriteBox);
  EXPECT_EQ(ReadFile("Lank.dat"), "50\r\n");
}

TEST_F(LankDat, LoadReadsNoFurtherThanItsLimit) {
  const std::size_t limit = TStringList::MaxLoadBytes;
  // A first line typed with blanks up to the limit is still read whole.
  WriteFile("Lank.dat", std::string(limit - 2, ' ') + "12");
  EXPECT_EQ(ReadBestLevel(), (TReadOutcome{12, ""}));
  // Past the limit nothing is read: the file reads as if it ended there.
  WriteFile("Lank.dat", "12\r\n" + std::string(limit, 'y') + "\r\nlast\r\n");
  TStringList list;
  list.LoadFromFile("Lank.dat");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Get(0), "12");
  EXPECT_EQ(list.Get(1), std::string(limit - 4, 'y'));
}

// The id of a process that has ended and been waited for: no process has it now.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST_F(LankDat, SaveRemovesTemporaryFilesOfSavesThatWereKilled) {
  const std::string ended = std::to_string(EndedProcess());
  const std::string running = std::to_string(::getpid());
  WriteFile("Lank.dat", "12\r\n");
  const std::vector<std::string> stale = {".Lank.dat." + ended + ".0.tmp",
                                          ".Lank.dat." + ended + ".7.tmp"};
  std::vector<std::string> kept = {
      ".Lank.dat." + running + ".0.tmp",  // its process still runs
      ".Lank.dat.1.0.tmp",                // so does process 1
      ".Lank.dat.0.0.tmp",  // no process has id 0 (and signalling 0 reaches our own group)
      ".Lank.dat.99999999999999999999.0.tmp",  // beyond any process id
      // Spelt otherwise than a save spells its files.
      ".Lank.dat.0" + ended + ".0.tmp",
      ".Lank.dat.+" + ended + ".0.tmp",
      ".Lank.dat." + ended + ".-1.tmp",
      ".Lank.dat." + ended + ".00.tmp",
      ".Lank.dat." + ended + "..tmp",
      ".Lank.dat." + ended + ".tmp",
      ".Lank.dat." + ended + ".0.tmp.bak",
      ".Lank.dat.x" + ended + ".0.tmp",
      "Lank.dat." + ended + ".0.tmp",
      // Another file's.
      ".Other.dat." + ended + ".0.tmp",
  };
  for (const std::string& name : stale) WriteFile(name, "1");
  for (const std::string& name : kept) WriteFile(name, "1");
  // Only regular files are a save's: a folder or a link of such a name stays.
  kept.push_back(".Lank.dat." + ended + ".1.tmp");
  fs::create_directory(kept.back());
  kept.push_back(".Lank.dat." + ended + ".2.tmp");
  fs::create_symlink("Lank.dat", kept.back());

  EXPECT_EQ(CloseWindow(13), ClosedOutcome);
  EXPECT_EQ(ReadFile("Lank.dat"), "13\r\n");
  kept.push_back("Lank.dat");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(FolderEntries(), kept);
}

TEST_F(LankDat, InPlaceSaveOfAHugeFileKeepsWhatAFailureWouldCost) {
  // A file far beyond what a load reads, writable in a folder that takes no new file.
  WriteFile("Lank.dat", "12\r\n");
  ASSERT_EQ(::truncate("Lank.dat", off_t{1} << 30), 0);
  ASSERT_EQ(::chmod("Lank.dat", 0666), 0);
  ASSERT_EQ(::chmod(FFolder.c_str(), 0755), 0);
  // Failing midway, the first bytes come back and the length stays.
  EXPECT_EQ(RunInChild(riUnprivileged,
                       [this] {
                         FileIO::SetWrite([](int fd, const void* data, std::size_t) -> long {
                           static int calls = 0;
                           if (calls++ == 0) return static_cast<long>(::write(fd, data, 1));
                           errno = ENOSPC;
                           return -1;
                         });
                         return CloseWindow(7).Box;
                       }),
            WriteBox);
  EXPECT_EQ(fs::file_size("Lank.dat"), std::uintmax_t{1} << 30);
  std::string head(5, 'x');
  std::ifstream("Lank.dat", std::ios::binary).read(head.data(), 5);
  EXPECT_EQ(head, std::string("12\r\n\0", 5));
  // Succeeding, the file holds the one line.
  EXPECT_EQ(RunInChild(riUnprivileged, [this] { return CloseWindow(50).Box; }), "");
  EXPECT_EQ(ReadFile("Lank.dat"), "50\r\n");
}

// What stands at `path`, without following a link: its kind, inode and, for a regular file,
// its mode, size and first bytes; for a link, where it points; for a device, its numbers.
std::string Describe(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "nothing";
  std::string kind;
  switch (info.st_mode & S_IFMT) {
    case S_IFREG: {
      std::ifstream in(path, std::ios::binary);
      std::string head(64, '\0');
      in.read(head.data(), static_cast<std::streamsize>(head.size()));
      head.resize(static_cast<std::size_t>(in.gcount()));
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
      kind = "file " + std::string(mode) + " of " + std::to_string(info.st_size) + " bytes '" +
             head + "'";
      break;
    }
    case S_IFLNK:
      kind = "link to " + fs::read_symlink(path).string();
      break;
    case S_IFDIR:
      kind = "folder";
      for (const auto& entry : fs::directory_iterator(path))
        kind += " " + entry.path().filename().string();
      break;
    case S_IFIFO:
      kind = "pipe";
      break;
    case S_IFSOCK:
      kind = "socket";
      break;
    case S_IFCHR:
      kind = "character device " + std::to_string(major(info.st_rdev)) + "," +
             std::to_string(minor(info.st_rdev));
      break;
    default:
      kind = "other";
  }
  return kind + " inode " + std::to_string(info.st_ino);
}

// Every entry of the working folder and every path outside it that the case names, described.
using TSnapshot = std::map<std::string, std::string>;
TSnapshot Snapshot(const std::vector<std::string>& outside) {
  TSnapshot entries;
  for (const auto& entry : fs::directory_iterator("."))
    entries[entry.path().filename().string()] = Describe(entry.path().string());
  for (const std::string& path : outside) entries[path] = Describe(path);
  return entries;
}

bool MakeSocket(const char* name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name);
  const bool made = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return made;
}

// "Lank.dat" as one kind of thing, with what a start-up and a close with best level 42 must do.
struct TKindCase {
  const char* Name;
  // Makes the case in the working folder; false when this machine does not allow it.
  std::function<bool()> Make;
  std::uint8_t ReadLevel;
  std::string ReadBox;
  // The file that holds the saved level afterwards; nullptr when the save must be refused and
  // leave everything as it was.
  const char* SavedTo;
  // Paths outside the folder that the name leads to; they must stay as they are.
  std::vector<std::string> Outside = {};
  TRights SaveRights = riAsIs;
};

void PrintTo(const TKindCase& c, std::ostream* out) {
  *out << c.Name;
}

bool Write37(const char* name) {
  std::ofstream(name, std::ios::binary) << "37\r\n";
  return true;
}

const TKindCase Kinds[] = {
    {"Missing", [] { return true; }, 0, OpenBox, "Lank.dat"},
    {"RegularFile", [] { return Write37("Lank.dat"); }, 37, "", "Lank.dat"},
    {"EmptyFile", [] { return std::ofstream("Lank.dat").good(); }, 0, IndexBox, "Lank.dat"},
    // Far beyond the read limit: read as fast as a small one, and replaced by a save.
    {"TwoGigabyteFile",
     [] { return Write37("Lank.dat") && ::truncate("Lank.dat", off_t{2} << 30) == 0; }, 37, "",
     "Lank.dat"},
    {"ReadOnlyFile",
     [] { return Write37("Lank.dat") && ::chmod("Lank.dat", 0444) == 0; },
     37,
     "",
     nullptr,
     {},
     riUnprivileged},
    {"Pipe", [] { return ::mkfifo("Lank.dat", 0666) == 0; }, 0, OpenBox, nullptr},
    {"Folder", [] { return fs::create_directory("Lank.dat") && Write37("Lank.dat/inside"); }, 0,
     OpenBox, nullptr},
    {"Socket", [] { return MakeSocket("Lank.dat"); }, 0, OpenBox, nullptr},
    // The machine's own devices are saved to only without the rights of the super-user, so
    // that a save that went wrong could not replace them.
    {"LinkToDevNull",
     [] { return ::symlink("/dev/null", "Lank.dat") == 0; },
     0,
     OpenBox,
     nullptr,
     {"/dev/null"},
     riUnprivileged},
    {"LinkToDevZero",
     [] { return ::symlink("/dev/zero", "Lank.dat") == 0; },
     0,
     OpenBox,
     nullptr,
     {"/dev/zero"},
     riUnprivileged},
    // A device node of our own, which a save that followed the link would replace.
    {"LinkToCharacterDevice",
     [] {
       return ::mknod("zero", S_IFCHR | 0666, makedev(1, 5)) == 0 &&
              ::symlink("zero", "Lank.dat") == 0;
     },
     0, OpenBox, nullptr},
    // Saving through it would make a file wherever it points; it is refused.
    {"DanglingLink", [] { return ::symlink("elsewhere.dat", "Lank.dat") == 0; }, 0, OpenBox,
     nullptr},
    {"LinkToRegularFile",
     [] { return Write37("real.dat") && ::symlink("real.dat", "Lank.dat") == 0; }, 37, "",
     "real.dat"},
    {"LinkToLinkToRegularFile",
     [] {
       return Write37("real.dat") && ::symlink("real.dat", "middle") == 0 &&
              ::symlink("middle", "Lank.dat") == 0;
     },
     37, "", "real.dat"},
    {"LinkToFolder",
     [] { return fs::create_directory("dir") && ::symlink("dir", "Lank.dat") == 0; }, 0, OpenBox,
     nullptr},
    {"LinkToPipe", [] { return ::mkfifo("pipe", 0666) == 0 && ::symlink("pipe", "Lank.dat") == 0; },
     0, OpenBox, nullptr},
};

class LankDatKinds : public LankDat, public ::testing::WithParamInterface<TKindCase> {
 protected:
  void SetUp() override {
    LankDat::SetUp();
    // Open to the unprivileged child as well.
    ASSERT_EQ(::chmod(FFolder.c_str(), 0777), 0);
    if (!GetParam().Make()) GTEST_SKIP() << "this machine does not allow making this case";
  }
};

TEST_P(LankDatKinds, StartUpReadsOnlyARegularFile) {
  const TKindCase& c = GetParam();
  const TSnapshot before = Snapshot(c.Outside);
  const std::string seen = RunInChild(riAsIs, [this] {
    const TReadOutcome outcome = ReadBestLevel();
    return std::to_string(outcome.HighScore) + "|" + outcome.Box;
  });
  EXPECT_EQ(seen, std::to_string(c.ReadLevel) + "|" + c.ReadBox);
  EXPECT_EQ(Snapshot(c.Outside), before) << "reading changed something";
}

TEST_P(LankDatKinds, CloseSavesOnlyToARegularFile) {
  const TKindCase& c = GetParam();
  ASSERT_TRUE(c.Outside.empty() || c.SaveRights == riUnprivileged)
      << "a save that went wrong could replace a file of the machine";
  TSnapshot expected = Snapshot(c.Outside);
  const std::string seen = RunInChild(c.SaveRights, [this] {
    const TCloseOutcome outcome = CloseWindow(42);
    return outcome.Box + (outcome.Closed ? "|closed" : "|open");
  });
  const TSnapshot after = Snapshot(c.Outside);
  if (c.SavedTo == nullptr) {
    // Refused: the window stays, and nothing in the folder or behind the link changed.
    EXPECT_EQ(seen, CreateBox + "|open");
  } else {
    EXPECT_EQ(seen, "|closed");
    EXPECT_EQ(ReadFile(c.SavedTo), "42\r\n");
    // The file saved to is new; everything else, a link on the way included, stays.
    ASSERT_TRUE(after.contains(c.SavedTo));
    expected[c.SavedTo] = after.at(c.SavedTo);
  }
  EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(, LankDatKinds, ::testing::ValuesIn(Kinds),
                         [](const ::testing::TestParamInfo<TKindCase>& info) {
                           return std::string(info.param.Name);
                         });

TEST(TStringListIndex, GetAndPutOutsideTheList) {
  TStringList list;
  list.Add("a");
  try {
    list.Get(1);
    FAIL() << "no error raised";
  } catch (const EStringListError& error) {
    EXPECT_EQ(error.Message, "リストのインデックスが範囲を超えています (1)");
  }
  try {
    list.Put(-1, "x");
    FAIL() << "no error raised";
  } catch (const EStringListError& error) {
    EXPECT_EQ(error.Message, "リストのインデックスが範囲を超えています (-1)");
  }
  EXPECT_EQ(list.Text(), "a\r\n");
}

}  // namespace
