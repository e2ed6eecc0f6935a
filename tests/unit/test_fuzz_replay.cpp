// Replays every saved input of the high-score fuzzers through the same checks.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LankDatCheck.h"
#if !defined(_WIN32)
// Its folders hold links, pipes and sockets, which only POSIX systems make.
#include "LankDatFolderCheck.h"
#endif

namespace fs = std::filesystem;

namespace {

void Replay(const char* corpusName, std::string (*check)(const std::uint8_t*, std::size_t)) {
  const fs::path corpus = fs::path(ZELVRAND_SOURCE_DIR) / "tests/fuzz/corpus" / corpusName;
  ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
  int replayed = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    EXPECT_EQ(check(bytes.data(), bytes.size()), "") << entry.path();
    ++replayed;
  }
  EXPECT_GT(replayed, 0) << "the corpus is empty";
}

TEST(FuzzReplay, LankDatCorpus) {
  Replay("lankdat", CheckLankDat);
}

#if !defined(_WIN32)
TEST(FuzzReplay, LankDatFolderCorpus) {
  Replay("lankdat_folder", CheckLankDatFolder);
}
#endif

}  // namespace
