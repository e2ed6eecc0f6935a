// What Windows tells the program about itself: the folder of its file (where the input
// component's log goes), and the faces it draws with, from the Windows fonts folder where one
// there fits, else from beside the program.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WinTest.h"
#include "input/Quorex.h"
#include "platform/FontLookup.h"
#include "platform/System.h"

namespace {

namespace fs = std::filesystem;

fs::path Utf8Path(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

TEST(ExecutableFolder, IsTheFolderOfTheProgramsFile) {
  const fs::path program = Utf8Path(wintest::ProgramPath());
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(Utf8Path(ExecutableFolder()), program.parent_path());
  // The input component's log goes beside it.
  SetDebugLogFolder("");
  EXPECT_EQ(Utf8Path(DebugLogPath()).make_preferred(), program.parent_path() / "quor.debug");
}

// Face files put into the Windows fonts folder for one test, and taken out again. The tests run
// in a Wine prefix of their own; on a machine whose fonts folder already has a face of these
// names, or cannot be written, they are skipped.
class FontsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    Fonts = Utf8Path(wintest::FontsFolder());
    Beside = Utf8Path(ExecutableFolder());
    for (const char* name : {"ZelvrandSans.ttf", "ZelvrandGothic.ttf"}) {
      ASSERT_TRUE(fs::is_regular_file(Beside / name))
          << name << " must lie beside the test program (scripts/windows.sh puts it there)";
    }
    for (const char* name : {"DejaVuSans.ttf", "msgothic.ttc", "YuGothR.ttc", "meiryo.ttc"}) {
      if (fs::exists(Fonts / name)) GTEST_SKIP() << "the fonts folder has " << name;
    }
    const fs::path probe = Fonts / "zelvrand-probe.tmp";
    std::ofstream(probe, std::ios::binary) << "probe";
    std::error_code error;
    if (!fs::remove(probe, error)) GTEST_SKIP() << "the fonts folder cannot be written";
  }
  void TearDown() override {
    for (const fs::path& file : FPut) fs::remove(file);
  }
  // Puts a copy of `from` into the fonts folder as `name`.
  void Put(const fs::path& from, const char* name) {
    FPut.push_back(Fonts / name);
    fs::copy_file(from, Fonts / name, fs::copy_options::overwrite_existing);
  }
  void PutBytes(const std::string& bytes, const char* name) {
    FPut.push_back(Fonts / name);
    std::ofstream(Fonts / name, std::ios::binary) << bytes;
  }

  fs::path Fonts;
  fs::path Beside;

 private:
  std::vector<fs::path> FPut;
};

TEST_F(FontsFolder, WithoutTheFacesThereTheGamesOwnAreTaken) {
  EXPECT_EQ(Utf8Path(FindFontFile(TFontRole::Title)), Beside / "ZelvrandSans.ttf");
  EXPECT_EQ(Utf8Path(FindFontFile(TFontRole::Japanese)), Beside / "ZelvrandGothic.ttf");
}

TEST_F(FontsFolder, AFaceThereIsTakenOnlyWhenItHasTheCharactersOfItsRole) {
  // Faces of the right names, but one without the kana and one that is no font at all.
  Put(Beside / "ZelvrandSans.ttf", "msgothic.ttc");
  PutBytes("not a font", "DejaVuSans.ttf");
  EXPECT_EQ(Utf8Path(FindFontFile(TFontRole::Japanese)), Beside / "ZelvrandGothic.ttf");
  EXPECT_EQ(Utf8Path(FindFontFile(TFontRole::Title)), Beside / "ZelvrandSans.ttf");
}

TEST_F(FontsFolder, FacesThereComeBeforeTheGamesOwn) {
  Put(Beside / "ZelvrandGothic.ttf", "meiryo.ttc");
  Put(Beside / "ZelvrandSans.ttf", "DejaVuSans.ttf");
  EXPECT_EQ(Utf8Path(FindFontFile(TFontRole::Japanese)), Fonts / "meiryo.ttc");
  EXPECT_EQ(Utf8Path(FindFontFile(TFontRole::Title)), Fonts / "DejaVuSans.ttf");
  // MS Gothic, whose metrics the game's own Japanese face shares, comes first of Windows' own.
  Put(Beside / "ZelvrandGothic.ttf", "msgothic.ttc");
  EXPECT_EQ(Utf8Path(FindFontFile(TFontRole::Japanese)), Fonts / "msgothic.ttc");
}

}  // namespace
