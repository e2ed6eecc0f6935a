// The best level in "Lank.dat" where Windows decides: the read-only attribute, a file another
// program holds open, devices in the file's place, links, kept attributes, and the temporary
// files that saves of ended processes left behind.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "LankDatFixture.h"
#include "WinTest.h"
#include "platform/Classes.h"

namespace {

using namespace lankdat;

// "Lank.dat" cleared of the read-only attribute when the test ends, so its folder can go.
struct TClearAttributes {
  ~TClearAttributes() { wintest::SetAttributes("Lank.dat", 0); }
};

TEST_F(LankDat, ReadOnlyFileIsReadButNeverReplaced) {
  WriteFile("Lank.dat", "37\r\n");
  const TClearAttributes clear;
  ASSERT_TRUE(wintest::SetAttributes("Lank.dat", wintest::ReadOnly));
  EXPECT_EQ(ReadBestLevel(), (TReadOutcome{37, ""}));
  // Replacing the file by a move would not be stopped by the attribute; the save refuses all
  // the same, on every start of the program.
  for (int start = 0; start < 2; ++start) {
    OpenWindow();
    EXPECT_EQ(CloseWindow(42), (TCloseOutcome{CreateBox, false}));
    EXPECT_EQ(ReadFile("Lank.dat"), "37\r\n");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Lank.dat"});
  }
  EXPECT_EQ(wintest::Attributes("Lank.dat"), wintest::ReadOnly);
}

struct THeldCase {
  const char* What;
  unsigned Access;
  unsigned Share;
  TReadOutcome Read;
};

// Another program has the file open: a load goes on only beside readers that let it read, and
// a save, which takes the file with no sharing, never goes on.
TEST_F(LankDat, FileHeldOpenByAnotherProgram) {
  using wintest::TOpenFile;
  const THeldCase cases[] = {
      {"open for writing",
       TOpenFile::Write,
       TOpenFile::ShareRead | TOpenFile::ShareWrite,
       {0, OpenBox}},
      {"open for reading, letting others read", TOpenFile::Read, TOpenFile::ShareRead, {37, ""}},
      {"open for reading, letting others do anything",
       TOpenFile::Read,
       TOpenFile::ShareRead | TOpenFile::ShareWrite | TOpenFile::ShareDelete,
       {37, ""}},
      {"open for reading, letting no one else in",
       TOpenFile::Read,
       TOpenFile::ShareNone,
       {0, OpenBox}},
  };
  WriteFile("Lank.dat", "37\r\n");
  for (const THeldCase& c : cases) {
    OpenWindow();
    {
      const TOpenFile held("Lank.dat", c.Access, c.Share);
      ASSERT_TRUE(held.Valid()) << c.What;
      EXPECT_EQ(ReadBestLevel(), c.Read) << c.What;
      EXPECT_EQ(CloseWindow(42), (TCloseOutcome{CreateBox, false})) << c.What;
    }
    EXPECT_EQ(ReadFile("Lank.dat"), "37\r\n") << c.What;
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Lank.dat"}) << c.What;
  }
  // Let go, the file is saved by the next close.
  EXPECT_EQ(CloseWindow(42), ClosedOutcome);
  EXPECT_EQ(ReadFile("Lank.dat"), "42\r\n");
}

// A file another program held at start-up could not be read, so the game began from a best
// level of 0; the close that follows, with the file let go, keeps the higher level it holds
// instead of writing the lower one over it.
TEST_F(LankDat, FileHeldAtStartUpKeepsItsHigherLevelAtTheClose) {
  using wintest::TOpenFile;
  WriteFile("Lank.dat", "37\r\n");
  {
    const TOpenFile held("Lank.dat", TOpenFile::Read, TOpenFile::ShareNone);
    ASSERT_TRUE(held.Valid());
    EXPECT_EQ(ReadBestLevel(), (TReadOutcome{0, OpenBox}));
  }
  EXPECT_EQ(CloseWindow(5), ClosedOutcome);
  EXPECT_EQ(ReadFile("Lank.dat"), "37\r\n");
  EXPECT_EQ(HighScore, 37);
}

// Names that lead to devices are never read, written or replaced.
TEST(TStringListDevices, AreRefused) {
  for (const char* name : {"NUL", "CON", "\\\\.\\NUL", "CONIN$", "CONOUT$"}) {
    TStringList list;
    EXPECT_THROW(list.LoadFromFile(name), EFOpenError) << name;
    EXPECT_EQ(list.Count(), 0) << name;
    list.Add("1");
    EXPECT_THROW(list.SaveToFile(name), EFCreateError) << name;
  }
}

TEST_F(LankDat, SaveKeepsTheFilesAttributes) {
  WriteFile("Lank.dat", "3\r\n");
  ASSERT_TRUE(wintest::SetAttributes("Lank.dat", wintest::Hidden));
  EXPECT_EQ(CloseWindow(4), ClosedOutcome);
  EXPECT_EQ(ReadFile("Lank.dat"), "4\r\n");
  EXPECT_EQ(wintest::Attributes("Lank.dat"), wintest::Hidden);
}

TEST_F(LankDat, SaveGoesThroughALinkAndRefusesALinkToNothing) {
  WriteFile("real.dat", "3\r\n");
  if (!wintest::MakeFileLink("Lank.dat", "real.dat")) GTEST_SKIP() << "no file links here";
  EXPECT_EQ(ReadBestLevel(), (TReadOutcome{3, ""}));
  EXPECT_EQ(CloseWindow(9), ClosedOutcome);
  EXPECT_EQ(ReadFile("real.dat"), "9\r\n");
  EXPECT_TRUE(fs::is_symlink("Lank.dat"));
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"Lank.dat", "real.dat"}));
}

TEST_F(LankDat, DanglingLinkIsRefused) {
  if (!wintest::MakeFileLink("Lank.dat", "elsewhere.dat")) GTEST_SKIP() << "no file links here";
  EXPECT_EQ(ReadBestLevel(), (TReadOutcome{0, OpenBox}));
  EXPECT_EQ(CloseWindow(9), (TCloseOutcome{CreateBox, false}));
  EXPECT_FALSE(fs::exists("elsewhere.dat"));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Lank.dat"});
}

// The child process of the test below that stays running: it waits until it is ended.
TEST(LankDatChild, WaitsUntilEnded) {
  if (std::getenv("ZELVRAND_TEST_CHILD") == nullptr) GTEST_SKIP() << "only run as a child";
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST_F(LankDat, SaveRemovesTemporaryFilesOfSavesWhoseProcessEnded) {
  // A process that has ended: its handle is held, so that no new process gets its id.
  wintest::TProcess ended("--gtest_filter=NoSuchTest", "ZELVRAND_TEST_CHILD", "");
  ASSERT_TRUE(ended.Started()) << "error " << ended.StartError();
  ASSERT_EQ(ended.Wait(30000), 0);
  wintest::TProcess running("--gtest_filter=LankDatChild.WaitsUntilEnded", "ZELVRAND_TEST_CHILD",
                            "1");
  ASSERT_TRUE(running.Started()) << "error " << running.StartError();
  ASSERT_EQ(running.Wait(0), -1);

  const std::string endedId = std::to_string(ended.Id());
  WriteFile("Lank.dat", "12\r\n");
  const std::vector<std::string> stale = {".Lank.dat." + endedId + ".0.tmp",
                                          ".Lank.dat." + endedId + ".7.tmp"};
  std::vector<std::string> kept = {
      ".Lank.dat." + std::to_string(wintest::ProcessId()) + ".0.tmp",  // this process runs
      ".Lank.dat." + std::to_string(running.Id()) + ".0.tmp",          // so does that one
      ".Lank.dat.0.0.tmp",                                             // no process has id 0
      ".Lank.dat.99999999999.0.tmp",                                   // beyond any process id
      // Spelt otherwise than a save spells its files.
      ".Lank.dat.0" + endedId + ".0.tmp",
      ".Lank.dat.+" + endedId + ".0.tmp",
      ".Lank.dat." + endedId + ".-1.tmp",
      ".Lank.dat." + endedId + ".00.tmp",
      ".Lank.dat." + endedId + "..tmp",
      ".Lank.dat." + endedId + ".tmp",
      ".Lank.dat." + endedId + ".0.tmp.bak",
      "Lank.dat." + endedId + ".0.tmp",
      // Another file's.
      ".Other.dat." + endedId + ".0.tmp",
  };
  for (const std::string& name : stale) WriteFile(name, "1");
  for (const std::string& name : kept) WriteFile(name, "1");
  // Only regular files are a save's: a folder of such a name stays.
  kept.push_back(".Lank.dat." + endedId + ".1.tmp");
  fs::create_directory(kept.back());

  EXPECT_EQ(CloseWindow(13), ClosedOutcome);
  EXPECT_EQ(ReadFile("Lank.dat"), "13\r\n");
  kept.push_back("Lank.dat");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(FolderEntries(), kept);
}

}  // namespace
