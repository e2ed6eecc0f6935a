// Golden traces: every case under tests/golden/ is played again by the simulator and must give
// its stored trace and frames byte for byte.
//
// A case is a folder holding `args` (the simulator's arguments on one line), `input.txt` and
// whatever else the game reads from its working folder (such as `Lank.dat`), the expected
// standard output `trace.jsonl` and the expected frames named by its `--frame T:FILE`
// arguments. Each case is played in a fresh working folder holding only its input files.
//
// ZELVRAND_SIM names the simulator command (default: this build's zelvrand-sim). It runs in the
// case's working folder, so give absolute paths, for instance
//   ZELVRAND_SIM="node $PWD/build-web/zelvrand-sim.js" build-test/test_golden
// The ctest test golden.long_double_64 replays them so through a simulator built with
// -mlong-double-64, whose long double is a plain double.
//
// These files pin every frame of the game. A difference is a fault of the change that caused
// it, unless that change is meant to alter the game: only then regenerate them with
// `tools/golden.sh update`, and review every changed trace line and frame by hand against the
// rules of the game before committing them. Never regenerate them to make this test pass.
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileText.h"
#include "WorkingFolder.h"

namespace fs = std::filesystem;

namespace {

const fs::path GoldenFolder = fs::path(ZELVRAND_SOURCE_DIR) / "tests" / "golden";

std::vector<std::string> ListCases() {
  std::vector<std::string> cases;
  if (!fs::is_directory(GoldenFolder)) return cases;
  for (const fs::directory_entry& entry : fs::directory_iterator(GoldenFolder)) {
    if (entry.is_directory()) cases.push_back(entry.path().filename().string());
  }
  std::sort(cases.begin(), cases.end());
  return cases;
}

// What the simulator writes; everything else in a case folder is input.
bool IsOutput(const std::string& name) {
  return name == "args" || name == "trace.jsonl" || fs::path(name).extension() == ".bmp";
}

std::string SimulatorCommand() {
  const char* command = std::getenv("ZELVRAND_SIM");
  if (command != nullptr && *command != '\0') return command;
  return "'" ZELVRAND_BINARY_DIR "/zelvrand-sim'";
}

// Where two texts first differ, told by line.
std::string FirstDifferentLine(const std::string& expected, const std::string& actual) {
  std::istringstream want(expected), got(actual);
  std::string a, b;
  for (int line = 1;; ++line) {
    const bool moreWanted = static_cast<bool>(std::getline(want, a));
    const bool moreGot = static_cast<bool>(std::getline(got, b));
    if (!moreWanted && !moreGot) return "line endings differ";
    if (moreWanted && moreGot && a == b) continue;
    auto shorten = [](const std::string& text) {
      return text.size() > 300 ? text.substr(0, 300) + "..." : text;
    };
    return "first difference on line " + std::to_string(line) +
           "\n  expected: " + (moreWanted ? shorten(a) : "(end)") +
           "\n  actual:   " + (moreGot ? shorten(b) : "(end)");
  }
}

std::uint32_t U32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
  }
  return value;
}

// Where two bitmaps first differ, told by pixel when both are 24-bit frames of one size.
std::string FirstDifferentPixel(const std::string& expected, const std::string& actual) {
  if (expected.size() != actual.size() || expected.size() < 54) {
    return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size());
  }
  const std::size_t offset = U32(expected, 10);
  const std::size_t width = U32(expected, 18), height = U32(expected, 22);
  const std::size_t stride = (width * 3 + 3) / 4 * 4;
  std::size_t first = 0, count = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == actual[i]) continue;
    if (count++ == 0) first = i;
  }
  if (first < offset) return "headers differ at byte " + std::to_string(first);
  const std::size_t row = (first - offset) / stride, column = (first - offset) % stride / 3;
  return std::to_string(count) + " bytes differ, the first at pixel (" + std::to_string(column) +
         ", " + std::to_string(height - 1 - row) + ")";
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, ReplaysByteForByte) {
  const fs::path folder = GoldenFolder / GetParam();
  std::istringstream words(ReadFile(folder / "args"));
  std::vector<std::string> args{std::istream_iterator<std::string>(words), {}};
  ASSERT_FALSE(args.empty()) << folder / "args";
  ASSERT_TRUE(fs::exists(folder / "trace.jsonl"));

  std::set<std::string> frames;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "--frame") continue;
    const std::string& request = args[i + 1];
    frames.insert(request.substr(request.find(':') + 1));
  }
  std::set<std::string> stored;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".bmp") stored.insert(entry.path().filename().string());
  }
  EXPECT_EQ(stored, frames) << "every frame named in args is stored, and no other";

  TWorkingFolder work("zelvrand-golden", false);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (!IsOutput(name)) fs::copy_file(entry.path(), work.Path() / name);
  }
  std::string command = "cd '" + work.Path().string() + "' && " + SimulatorCommand();
  for (const std::string& arg : args) command += " " + arg;
  command += " >trace.jsonl 2>stderr.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << command << "\n"
      << ReadFile(work.Path() / "stderr.txt");

  const std::string expected = ReadFile(folder / "trace.jsonl");
  const std::string actual = ReadFile(work.Path() / "trace.jsonl");
  if (expected != actual) {
    ADD_FAILURE() << "trace of " << GetParam() << ": " << FirstDifferentLine(expected, actual);
  }
  for (const std::string& frame : frames) {
    const std::string want = ReadFile(folder / frame);
    const std::string got = ReadFile(work.Path() / frame);
    if (want.empty() || want != got) {
      ADD_FAILURE() << "frame " << frame << " of " << GetParam() << ": "
                    << FirstDifferentPixel(want, got);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(ListCases()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
