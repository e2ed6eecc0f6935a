// Saves of "Lank.dat" killed at any moment (kill -9): the file always holds a whole level, the
// one before or the one being saved, and the next save removes the temporary files that the
// killed saves left behind.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FileText.h"
#include "WorkingFolder.h"
#include "platform/Classes.h"

namespace fs = std::filesystem;

namespace {

void Save(const std::string& level) {
  TStringList list;
  list.Add(level);
  list.SaveToFile("Lank.dat");
}

int TemporaryFiles() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(".")) count += entry.path() != "./Lank.dat";
  return count;
}

TEST(SaveKilled, FileHoldsAWholeLevelAndTheNextSaveRemovesWhatWasLeft) {
  TWorkingFolder work("zelvrand-killed");
  Save("0");
  const std::regex wholeLevel("(0|[1-9][0-9]?|1[0-9][0-9]|2[0-4][0-9]|25[0-5])\r\n");
  // Kill moments spread over the whole of a save (its two syncs take about a millisecond
  // here), the same ones on every run.
  std::mt19937 moments(9);
  std::uniform_int_distribution<int> microseconds(0, 3000);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int runs = 0;
  int killsThatLeftAFile = 0;
  for (; runs < 200 && std::chrono::steady_clock::now() < giveUp; ++runs) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Saves levels 1 to 255 over and over until it is killed.
      try {
        for (int level = 1;; level = level % 255 + 1) Save(std::to_string(level));
      } catch (...) {
        ::_exit(3);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds(moments)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "run " << runs << ": the saving child ended by itself, status " << status;
    const std::string content = ReadFile("Lank.dat");
    ASSERT_TRUE(std::regex_match(content, wholeLevel)) << "run " << runs << ": '" << content << "'";
    killsThatLeftAFile += TemporaryFiles() > 0;
  }
  std::printf("%d saves killed, %d of them left a temporary file that a later one removed\n", runs,
              killsThatLeftAFile);

  Save("7");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"Lank.dat"});
  EXPECT_EQ(ReadFile("Lank.dat"), "7\r\n");
}

}  // namespace
