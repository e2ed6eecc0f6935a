// The best level in "Lank.dat": how it is read at start-up and written at closing, with the
// boxes each failure shows.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
};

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

const std::string kOpenBox = "ファイル Lank.dat は開けません.";
const std::string kIndexBox = "リストのインデックスが範囲を超えています (0)";
const std::string kCreateBox = "ファイル Lank.dat を作成できません.";
const std::string kWriteBox = "ストリームへの書き込みエラー.";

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

  // The one error box shown, "" when none; more than one is a fault of its own.
  std::string TakeErrorBox() {
    if (FBoxes.empty()) return "";
    EXPECT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].Caption, "Zelvrand");
    EXPECT_EQ(FBoxes[0].Flags, static_cast<std::uint32_t>(MB_ICONSTOP));
    return FBoxes[0].Text;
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

const TCloseOutcome kClosed{"", true};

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
       0, kIndexBox},
      {"empty file", "", 0, kIndexBox},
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
  EXPECT_EQ(outcome.Box, kOpenBox);
  EXPECT_EQ(outcome.HighScore, 0);
  EXPECT_TRUE(FolderEntries().empty()) << "reading must not create the file";

  fs::create_directory("Lank.dat");
  outcome = ReadBestLevel();
  EXPECT_EQ(outcome.Box, kOpenBox);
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
    EXPECT_EQ(CloseWindow(level), kClosed);
    EXPECT_EQ(ReadFile("Lank.dat"), bytes) << int(level);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Lank.dat"});
  }
}

TEST_F(LankDat, SaveLeavesOneLineOfSeveral) {
  WriteFile("Lank.dat", "12\r\n99\r\nabc\r\n");
  EXPECT_EQ(ReadBestLevel().HighScore, 12);
  EXPECT_EQ(CloseWindow(HighScore), kClosed);
  EXPECT_EQ(ReadFile("Lank.dat"), "12\r\n");
}

TEST_F(LankDat, SaveKeepsThePermissionBits) {
  WriteFile("Lank.dat", "3\r\n");
  ASSERT_EQ(::chmod("Lank.dat", 0640), 0);
  EXPECT_EQ(CloseWindow(4), kClosed);
  struct stat info {};
  ASSERT_EQ(::stat("Lank.dat", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // A new file gets the usual bits of a created file under the process's umask.
  fs::remove("Lank.dat");
  const mode_t previous = ::umask(027);
  EXPECT_EQ(CloseWindow(4), kClosed);
  ::umask(previous);
  ASSERT_EQ(::stat("Lank.dat", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(LankDat, SaveWritesThroughALink) {
  WriteFile("real.dat", "3\r\n");
  fs::create_symlink("real.dat", "Lank.dat");
  EXPECT_EQ(CloseWindow(9), kClosed);
  EXPECT_TRUE(fs::is_symlink("Lank.dat"));
  EXPECT_EQ(ReadFile("real.dat"), "9\r\n");
}

TEST_F(LankDat, SaveRefusesAFolderNamedLankDat) {
  fs::create_directory("Lank.dat");
  WriteFile("Lank.dat/inside", "keep");
  // Each close request shows the error and leaves the window open.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(CloseWindow(7), (TCloseOutcome{kCreateBox, false}));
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
  EXPECT_EQ(CloseWindow(200), (TCloseOutcome{kWriteBox, false}));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ReadFile("Lank.dat"), "12\r\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Lank.dat"});

  // A later close with a working disk saves and closes.
  FileIO::SetWrite({});
  EXPECT_EQ(CloseWindow(200), kClosed);
  EXPECT_EQ(ReadFile("Lank.dat"), "200\r\n");
}

TEST_F(LankDat, WriteWithNoProgressIsAFailure) {
  WriteFile("Lank.dat", "12\r\n");
  FileIO::SetWrite([](int, const void*, std::size_t) -> long { return 0; });
  EXPECT_EQ(CloseWindow(1), (TCloseOutcome{kWriteBox, false}));
  EXPECT_EQ(ReadFile("Lank.dat"), "12\r\n");
}

// Runs job in a child process without the rights of the super-user (permission bits do not
// hold back root), and hands back what it returned.
std::string RunUnprivileged(const std::function<std::string()>& job) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    const std::string result = job();
    const ssize_t ignored = ::write(pipeFds[1], result.data(), result.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string result;
  char buffer[256];
  ssize_t got;
  while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) result.append(buffer, got);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return result;
}

TEST_F(LankDat, SaveRefusesAReadOnlyFileInAWritableFolder) {
  WriteFile("Lank.dat", "12\r\n");
  ASSERT_EQ(::chmod("Lank.dat", 0444), 0);
  ASSERT_EQ(::chmod(FFolder.c_str(), 0777), 0);
  // Replacing the file by rename would succeed here; the save must refuse all the same.
  const std::string shown = RunUnprivileged([this] {
    const TCloseOutcome outcome = CloseWindow(50);
    return outcome.Box + (outcome.Closed ? "|closed" : "|open");
  });
  EXPECT_EQ(shown, kCreateBox + "|open");
  EXPECT_EQ(ReadFile("Lank.dat"), "12\r\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Lank.dat"});
}

TEST_F(LankDat, SaveRefusesAFolderThatCannotBeWritten) {
  ASSERT_EQ(::chmod(FFolder.c_str(), 0755), 0);
  const std::string shown = RunUnprivileged([this] {
    const TCloseOutcome outcome = CloseWindow(50);
    return outcome.Box + (outcome.Closed ? "|closed" : "|open");
  });
  EXPECT_EQ(shown, kCreateBox + "|open");
  EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(LankDat, WritableFileInAClosedFolderIsWrittenInPlace) {
  WriteFile("Lank.dat", "12\r\n99\r\n");
  ASSERT_EQ(::chmod("Lank.dat", 0666), 0);
  ASSERT_EQ(::chmod(FFolder.c_str(), 0755), 0);
  EXPECT_EQ(RunUnprivileged([this] { return CloseWindow(50).Box; }), "");
  EXPECT_EQ(ReadFile("Lank.dat"), "50\r\n");

  // Failing midway there, the old bytes are put back.
  EXPECT_EQ(RunUnprivileged([this] {
              FileIO::SetWrite([](int fd, const void* data, std::size_t) -> long {
                static int calls = 0;
                if (calls++ == 0) return static_cast<long>(::write(fd, data, 1));
                errno = ENOSPC;
                return -1;
              });
              return CloseWindow(7).Box;
            }),
            kWriteBox);
  EXPECT_EQ(ReadFile("Lank.dat"), "50\r\n");
}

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
