// Replays every saved input of the high-score reading fuzzer through the same checks.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fuzz/LankDatCheck.h"

namespace fs = std::filesystem;

TEST(FuzzReplay, LankDatCorpus) {
  const fs::path corpus = fs::path(ZELVRAND_SOURCE_DIR) / "tests/fuzz/corpus/lankdat";
  ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
  int replayed = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    EXPECT_EQ(CheckLankDat(bytes.data(), bytes.size()), "") << entry.path();
    ++replayed;
  }
  EXPECT_GT(replayed, 0) << "the corpus is empty";
}
