// The best level in "Lank.dat": how it is read at start-up and written at closing, with the
// boxes each failure shows.
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "LankDatFixture.h"
#include "platform/Classes.h"
#include "platform/FileIO.h"
#include "platform/SysUtils.h"

namespace {

using namespace lankdat;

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
    // Each into a folder without the file: a save never lowers the level the file holds.
    fs::remove("Lank.dat");
    EXPECT_EQ(CloseWindow(level), ClosedOutcome);
    EXPECT_EQ(ReadFile("Lank.dat"), bytes) << int(level);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Lank.dat"});
  }
}

// What a close writes, from the best level, the game's state and what the file holds by then
// (another copy of the game closed, a backup put back, a file unreadable at start-up).
struct TMergeCase {
  const char* What;
  std::uint8_t Best;
  std::uint8_t Level;
  bool Playing;
  const char* OnDisk;  // nullptr: no file
  std::string Saved;
  std::uint8_t BestAfter;  // HighScore after the close: the best before the next game
};

TEST_F(LankDat, ASaveNeverLowersTheBestTheFileHolds) {
  const TMergeCase cases[] = {
      {"another copy saved a higher best", 5, 0, false, "12\r\n", "12\r\n", 12},
      {"the file holds less", 5, 0, false, "3\r\n", "5\r\n", 5},
      {"read as the start-up reads it: blanks and hex", 5, 0, false, "  $1F\r\nx", "31\r\n", 31},
      {"read as the start-up reads it: low 8 bits", 5, 0, false, "300", "44\r\n", 44},
      {"not a number reads as 1", 0, 0, false, "abc\r\n", "1\r\n", 1},
      {"an empty file holds nothing", 5, 0, false, "", "5\r\n", 5},
      {"no file", 5, 0, false, nullptr, "5\r\n", 5},
      // The boxes of a game that has just ended are open: its level counts, the best before it
      // stays what the boxes show.
      {"a game just ended above the best", 5, 9, false, "3\r\n", "9\r\n", 5},
      {"a game just ended below the file", 5, 9, false, "20\r\n", "20\r\n", 20},
      {"a game just ended below the best", 5, 2, false, "3\r\n", "5\r\n", 5},
      {"a running game counts for nothing", 5, 9, true, "3\r\n", "5\r\n", 5},
  };
  for (const TMergeCase& c : cases) {
    OpenWindow();
    fs::remove("Lank.dat");
    if (c.OnDisk != nullptr) WriteFile("Lank.dat", c.OnDisk);
    HighScore = c.Best;
    Level = c.Level;
    Playing = c.Playing;
    Form1->Close();
    EXPECT_TRUE(Application->Terminated()) << c.What;
    EXPECT_EQ(ReadFile("Lank.dat"), c.Saved) << c.What;
    EXPECT_EQ(HighScore, c.BestAfter) << c.What;
  }
  Playing = false;
}

TEST_F(LankDat, AFileThatIsNoRegularFileIsRefusedAsBefore) {
  // The read before the save finds nothing there; the save refuses the folder as ever.
  fs::create_directory("Lank.dat");
  EXPECT_EQ(CloseWindow(7), (TCloseOutcome{CreateBox, false}));
  EXPECT_TRUE(fs::is_empty("Lank.dat"));
}

TEST_F(LankDat, SaveLeavesOneLineOfSeveral) {
  WriteFile("Lank.dat", "12\r\n99\r\nabc\r\n");
  EXPECT_EQ(ReadBestLevel().HighScore, 12);
  EXPECT_EQ(CloseWindow(HighScore), ClosedOutcome);
  EXPECT_EQ(ReadFile("Lank.dat"), "12\r\n");
}

TEST_F(LankDat, SaveRefusesAFolderNamedLankDat) {
  fs::create_directory("Lank.dat");
  WriteFile("Lank.dat/inside", "keep");
  // On every start of the program the first close request shows the error and leaves the
  // window open; the next one tries again and closes the window without another box (the
  // player has been told), the folder untouched all the same.
  for (int start = 0; start < 2; ++start) {
    OpenWindow();
    EXPECT_EQ(CloseWindow(7), (TCloseOutcome{CreateBox, false}));
    EXPECT_EQ(CloseWindow(7), ClosedOutcome);
    EXPECT_TRUE(fs::is_directory("Lank.dat"));
    EXPECT_EQ(ReadFile("Lank.dat/inside"), "keep");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Lank.dat"});
  }
}

TEST_F(LankDat, WriteFailingMidwayKeepsThePreviousContent) {
  WriteFile("Lank.dat", "12\r\n");
  int calls = 0;
  // The first call writes one byte, the next one finds the disk full; so does the write in
  // place that a full disk leads to.
  FileIO::SetWrite(DiskFullAfterOneByte(&calls));
  EXPECT_EQ(CloseWindow(200), (TCloseOutcome{WriteBox, false}));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(ReadFile("Lank.dat"), "12\r\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Lank.dat"});

  // A later close with a working disk saves and closes.
  FileIO::SetWrite({});
  EXPECT_EQ(CloseWindow(200), ClosedOutcome);
  EXPECT_EQ(ReadFile("Lank.dat"), "200\r\n");
}

TEST_F(LankDat, ADiskWithNoRoomForASecondCopyGetsTheFileWrittenInPlace) {
  WriteFile("Lank.dat", "12\r\n");
  // The new file's write finds the disk full; the old file's block takes the level.
  int calls = 0;
  const FileIO::TWriteFunction system = FileIO::SetWrite({});
  FileIO::SetWrite([&](FileIO::TFile file, const void* data, std::size_t size) -> long {
    if (calls++ == 0) {
      SetDiskFullError();
      return -1;
    }
    return system(file, data, size);
  });
  EXPECT_EQ(CloseWindow(200), ClosedOutcome);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ReadFile("Lank.dat"), "200\r\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Lank.dat"});

  // With no file to write in place, a full disk is a failed save.
  OpenWindow();
  fs::remove("Lank.dat");
  calls = 0;
  EXPECT_EQ(CloseWindow(7), (TCloseOutcome{WriteBox, false}));
  EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(LankDat, WriteWithNoProgressIsAFailure) {
  WriteFile("Lank.dat", "12\r\n");
  FileIO::SetWrite([](FileIO::TFile, const void*, std::size_t) -> long { return 0; });
  EXPECT_EQ(CloseWindow(1), (TCloseOutcome{WriteBox, false}));
  EXPECT_EQ(ReadFile("Lank.dat"), "12\r\n");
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

TEST_F(LankDat, WorksInAFolderWhoseNameIsNotAscii) {
  // The name as UTF-8 bytes, which the string list takes its names in.
  auto utf8 = [](const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  };
  const fs::path folder = FFolder / fs::path(u8"ハイスコア ü");
  fs::create_directory(folder);
  fs::current_path(folder);
  EXPECT_EQ(ReadBestLevel(), (TReadOutcome{0, OpenBox}));
  EXPECT_EQ(CloseWindow(9), ClosedOutcome);
  EXPECT_EQ(ReadFile("Lank.dat"), "9\r\n");
  EXPECT_EQ(ReadBestLevel(), (TReadOutcome{9, ""}));

  // Named whole, folder and file.
  const std::string name = utf8(folder / fs::path(u8"記録.dat"));
  TStringList list;
  list.Add("42");
  list.SaveToFile(name);
  EXPECT_EQ(ReadFile(folder / fs::path(u8"記録.dat")), "42\r\n");
  list.Clear();
  list.LoadFromFile(name);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Get(0), "42");
  EXPECT_EQ(FolderEntries(folder),
            (std::vector<std::string>{"Lank.dat", utf8(fs::path(u8"記録.dat"))}));
}

TEST_F(LankDat, AFolderThatTakesNoNewFileGetsTheFileWrittenInPlace) {
  // Every name this process's save could give its temporary file is taken by a folder.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    fs::create_directory(".Lank.dat." + std::to_string(ThisProcessId()) + "." +
                         std::to_string(attempt) + ".tmp");
  }
  // No file to write in place: refused.
  EXPECT_EQ(CloseWindow(8), (TCloseOutcome{CreateBox, false}));
  EXPECT_FALSE(fs::exists("Lank.dat"));

  OpenWindow();
  WriteFile("Lank.dat", "12\r\n99\r\n");
  // Failing midway there, the old bytes are put back.
  int calls = 0;
  FileIO::SetWrite(DiskFullAfterOneByte(&calls));
  EXPECT_EQ(CloseWindow(7), (TCloseOutcome{WriteBox, false}));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ReadFile("Lank.dat"), "12\r\n99\r\n");

  // The close after the failed one tries again; with room on the disk it saves.
  FileIO::SetWrite({});
  EXPECT_EQ(CloseWindow(50), ClosedOutcome);
  EXPECT_EQ(ReadFile("Lank.dat"), "50\r\n");
  EXPECT_EQ(FolderEntries().size(), 1001u) << "the save made no file of its own";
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
