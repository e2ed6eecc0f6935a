// Saves of "Lank.dat" ended at any moment (the task manager's "End task"): the file always
// holds a whole level, the one before or the one being saved, and the next save removes the
// temporary files that the ended saves left behind.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FileText.h"
#include "WinTest.h"
#include "WorkingFolder.h"
#include "platform/Classes.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* ChildVariable = "ZELVRAND_SAVE_KILLED_FOLDER";

void Save(const std::string& level) {
  TStringList list;
  list.Add(level);
  list.SaveToFile("Lank.dat");
}

int TemporaryFiles() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("."))
    count += entry.path().filename() != "Lank.dat";
  return count;
}

// The saving child of the test below: saves levels 1 to 255 over and over in the folder its
// parent names, until it is ended.
TEST(SaveKilledChild, SavesUntilEnded) {
  const char* folder = std::getenv(ChildVariable);
  if (folder == nullptr) GTEST_SKIP() << "only run as a child";
  fs::current_path(folder);
  try {
    for (int level = 1;; level = level % 255 + 1) Save(std::to_string(level));
  } catch (...) {
    std::exit(3);
  }
}

TEST(SaveKilled, FileHoldsAWholeLevelAndTheNextSaveRemovesWhatWasLeft) {
  TWorkingFolder work("zelvrand-killed");
  Save("0");
  const std::regex wholeLevel("(0|[1-9][0-9]?|1[0-9][0-9]|2[0-4][0-9]|25[0-5])\r\n");
  // End moments spread over the child's start and many saves after it, the same ones on every
  // run (a process starts far more slowly here than a fork).
  std::mt19937 moments(9);
  std::uniform_int_distribution<int> milliseconds(0, 150);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int runs = 0;
  int endsThatLeftAFile = 0;
  for (; runs < 100 && std::chrono::steady_clock::now() < giveUp; ++runs) {
    wintest::TProcess child("--gtest_filter=SaveKilledChild.SavesUntilEnded", ChildVariable,
                            work.Path().string());
    ASSERT_TRUE(child.Started()) << "run " << runs << ": error " << child.StartError();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds(moments)));
    ASSERT_EQ(child.Wait(0), -1) << "run " << runs << ": the saving child ended by itself";
    child.Kill();
    ASSERT_NE(child.Wait(10000), -1) << "run " << runs << ": the child was not ended";
    const std::string content = ReadFile("Lank.dat");
    ASSERT_TRUE(std::regex_match(content, wholeLevel)) << "run " << runs << ": '" << content << "'";
    endsThatLeftAFile += TemporaryFiles() > 0;
  }
  std::printf("%d saves ended, %d of them left a temporary file that a later one removed\n", runs,
              endsThatLeftAFile);

  // The ids of the ended children are free again only once their handles are closed, which
  // has happened: the next save removes what they left.
  Save("7");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"Lank.dat"});
  EXPECT_EQ(ReadFile("Lank.dat"), "7\r\n");
}

}  // namespace
