// The four sprite pictures as stored, read back pixel by pixel, and the bitmap reader's
// refusal of anything it cannot read safely.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "PictureCheck.h"
#include "PictureMaps.h"
#include "platform/DIB.h"
#include "platform/Resources.h"

namespace {

using TBytes = std::vector<std::uint8_t>;

struct TColor {
  std::uint8_t R, G, B;
  bool operator==(const TColor&) const = default;
};

// "." is the picture's background: white for the enemy, black for the rest.
const std::map<char, TColor> legend = {
    {'R', {255, 0, 0}}, {'O', {255, 255, 255}}, {'T', {48, 128, 128}}, {'B', {0, 0, 255}}};

// RowBytes and ImageSize follow from width and depth, because stored rows are filled up to a
// multiple of 4 bytes. Player.bmp is 13 pixels wide at 8 bits: 13 bytes become 16, and 13 rows
// make 208. Bullet.bmp has 9 pixels at 4 bits: 5 bytes become 8, and 9 rows make 72.
struct TPictureCase {
  const char* FileName;
  int BitCount;
  int RowBytes;
  int ImageSize;
  TColor Background;
  std::map<char, int> Counts;
  std::vector<std::string> Map;
};

void PrintTo(const TPictureCase& c, std::ostream* os) {
  *os << c.FileName << " (" << c.BitCount << " bits per pixel)";
}

const TPictureCase pictures[] = {
    {"Enemy.bmp", 8, 20, 400, {255, 255, 255}, {{'R', 316}}, picturemaps::Enemy},
    {"Player.bmp", 8, 16, 208, {0, 0, 0}, {{'O', 112}, {'T', 25}}, picturemaps::Player},
    {"Bullet.bmp", 4, 8, 72, {0, 0, 0}, {{'B', 60}, {'O', 9}}, picturemaps::Bullet},
    {"BulletEx.bmp", 4, 8, 72, {0, 0, 0}, {{'B', 69}}, picturemaps::BulletEx},
};

TBytes Resource(const char* name) {
  const auto bytes = FindResource(name);
  return TBytes(bytes.begin(), bytes.end());
}

// Reads low byte first: 36 04 00 00 gives 0x436, or 1078. The top byte is cast before its shift
// because a plain byte is promoted to a signed int, where it could reach the sign bit. The range
// is not checked, so at + 3 must lie inside the vector.
std::uint32_t U32(const TBytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint32_t U16(const TBytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8;
}
void Set32(TBytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Set16(TBytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

class PictureTest : public ::testing::TestWithParam<TPictureCase> {};

TEST_P(PictureTest, StoredHeaderHasTheLayoutOfThePicture) {
  const TPictureCase& c = GetParam();
  const TBytes file = Resource(c.FileName);
  const int height = static_cast<int>(c.Map.size());
  const int width = static_cast<int>(c.Map[0].size());
  const std::uint32_t paletteSize = 1u << c.BitCount;
  ASSERT_GE(file.size(), 54u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  // File header, info header and four bytes per palette slot: 14 + 40 + 4 * 256 = 1078 at 8 bits,
  // 14 + 40 + 4 * 16 = 118 at 4 bits. The pixels follow at once, so Enemy.bmp has 1078 + 400 =
  // 1478 bytes.
  const std::uint32_t offset = 14 + 40 + 4 * paletteSize;
  EXPECT_EQ(U32(file, 10), offset);
  EXPECT_EQ(U32(file, 2), offset + c.ImageSize);
  EXPECT_EQ(file.size(), offset + c.ImageSize);
  EXPECT_EQ(U32(file, 14), 40u);
  EXPECT_EQ(U32(file, 18), static_cast<std::uint32_t>(width));
  EXPECT_EQ(U32(file, 22), static_cast<std::uint32_t>(height));  // positive: bottom row first
  EXPECT_EQ(U16(file, 26), 1u);
  EXPECT_EQ(U16(file, 28), static_cast<std::uint32_t>(c.BitCount));
  EXPECT_EQ(U32(file, 30), 0u);  // no compression
  EXPECT_EQ(U32(file, 34), static_cast<std::uint32_t>(c.ImageSize));
  // Both resolutions and both colour counts are zero. Zero colours used stands for the full
  // palette of the depth, which is why paletteSize can come from BitCount alone.
  for (std::size_t at : {38u, 42u, 46u, 50u}) EXPECT_EQ(U32(file, at), 0u) << at;
  for (std::uint32_t i = 0; i < paletteSize; ++i) EXPECT_EQ(file[54 + 4 * i + 3], 0) << i;
}

TEST_P(PictureTest, DecodesToThePixelMap) {
  const TPictureCase& c = GetParam();
  TDIB dib;
  dib.LoadFromBytes(FindResource(c.FileName));
  const int height = static_cast<int>(c.Map.size());
  const int width = static_cast<int>(c.Map[0].size());
  ASSERT_EQ(dib.Width(), width);
  ASSERT_EQ(dib.Height(), height);
  EXPECT_EQ(dib.BitCount(), c.BitCount);
  EXPECT_EQ(dib.Palette().size(), std::size_t{1} << c.BitCount);
  EXPECT_EQ(dib.RowBytes(), c.RowBytes);
  EXPECT_EQ(static_cast<int>(dib.Bits().size()), c.ImageSize);
  EXPECT_FALSE(dib.Empty());

  std::map<char, int> counts;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const char key = c.Map[y][x];
      const TColor want = key == '.' ? c.Background : legend.at(key);
      const TColor got{dib.Red(x, y), dib.Green(x, y), dib.Blue(x, y)};
      EXPECT_EQ(got, want) << c.FileName << " at " << x << "," << y;
      // Counts just the pixels that match. The totals in pictures are written apart from the map,
      // so a change made to map and picture alike still shows when it alters how many pixels a
      // colour has.
      if (got == want && key != '.') ++counts[key];
    }
  EXPECT_EQ(counts, c.Counts);
}

TEST_P(PictureTest, BothStoredFormsReadAlikeAndSaveBackUnchanged) {
  const TPictureCase& c = GetParam();
  const TBytes file = Resource(c.FileName);
  TDIB withFileHeader, bare;
  withFileHeader.LoadFromBytes(file);
  // Dropping the 14-byte file header leaves data that starts with the info header, the bare form
  // the reader also takes.
  bare.LoadFromBytes(std::span(file).subspan(14));
  EXPECT_EQ(bare.Palette(), withFileHeader.Palette());
  EXPECT_EQ(bare.Bits(), withFileHeader.Bits());
  EXPECT_EQ(withFileHeader.SaveToBytes(), file);
}

// GoogleTest test names may not contain a dot, so the name is cut there: "Enemy.bmp" becomes
// "Enemy".
INSTANTIATE_TEST_SUITE_P(Assets, PictureTest, ::testing::ValuesIn(pictures), [](const auto& info) {
  std::string name = info.param.FileName;
  return name.substr(0, name.find('.'));
});

// Black occurs in this picture under two palette indices, so its background can be recognised by
// colour but not by comparing with one index.
TEST(Picture, PlayerBackgroundUsesTwoBlackSlots) {
  TDIB dib;
  dib.LoadFromBytes(FindResource("Player.bmp"));
  std::set<int> blackSlots;
  for (int y = 0; y < dib.Height(); ++y)
    for (int x = 0; x < dib.Width(); ++x)
      if (dib.Red(x, y) == 0 && dib.Green(x, y) == 0 && dib.Blue(x, y) == 0)
        blackSlots.insert(dib.PixelIndex(x, y));
  EXPECT_EQ(blackSlots.size(), 2u);
}

// A 3 by 2 picture whose two rows differ, stored bottom row first.
TBytes SmallBitmap(int bitCount, std::uint32_t colorsUsed, const TBytes& rows) {
  const std::uint32_t palette = colorsUsed != 0 ? colorsUsed : 1u << bitCount;
  TBytes b(14 + 40 + 4 * palette, 0);
  b[0] = 'B';
  b[1] = 'M';
  // The vector still ends with the palette here, so its size is the offset of the pixels: 1078 for
  // a full 8-bit palette, 70 for four colours. This has to come before the rows are appended.
  Set32(b, 10, static_cast<std::uint32_t>(b.size()));
  Set32(b, 14, 40);
  Set32(b, 18, 3);
  Set32(b, 22, 2);
  Set16(b, 26, 1);
  Set16(b, 28, static_cast<std::uint32_t>(bitCount));
  Set32(b, 34, static_cast<std::uint32_t>(rows.size()));
  Set32(b, 46, colorsUsed);
  // The channels get different multiples of the slot number, so that swapped channels are noticed:
  // slot 2 is blue 2, green 4, red 6.
  for (std::uint32_t i = 0; i < palette; ++i) {
    b[54 + 4 * i] = static_cast<std::uint8_t>(i);          // blue
    b[54 + 4 * i + 1] = static_cast<std::uint8_t>(i * 2);  // green
    b[54 + 4 * i + 2] = static_cast<std::uint8_t>(i * 3);  // red
  }
  Set32(b, 2, static_cast<std::uint32_t>(b.size() + rows.size()));
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

TEST(DIBReader, RowsAreBottomUpAndNibblesLeftPixelHigh) {
  TDIB dib8;
  // A row is three pixels and one fill byte, 0xEE, making 4. The first four bytes are the bottom
  // row, so pixel (0, 1) is 7, while pixel (1, 0) is slot 2 with red 6, green 4, blue 2.
  dib8.LoadFromBytes(SmallBitmap(8, 0, {7, 8, 9, 0xEE, 1, 2, 3, 0xEE}));
  EXPECT_EQ(dib8.PixelIndex(0, 0), 1);  // top row is stored second
  EXPECT_EQ(dib8.PixelIndex(2, 0), 3);
  EXPECT_EQ(dib8.PixelIndex(0, 1), 7);
  EXPECT_EQ(dib8.PixelIndex(2, 1), 9);
  EXPECT_EQ(dib8.Red(1, 0), 6);
  EXPECT_EQ(dib8.Green(1, 0), 4);
  EXPECT_EQ(dib8.Blue(1, 0), 2);
  EXPECT_EQ(dib8.RowBytes(), 4);
  // Outside the picture there is nothing to read.
  EXPECT_EQ(dib8.PixelIndex(3, 0), 0);
  EXPECT_EQ(dib8.Red(-1, 0), 0);

  TDIB dib4;
  // Three 4-bit pixels take a byte and a half, padded to 4 bytes. In the top row 0x12 0x3F reads
  // as 1, 2, 3 and the F is left over.
  dib4.LoadFromBytes(SmallBitmap(4, 0, {0xAB, 0xCF, 0, 0, 0x12, 0x3F, 0, 0}));
  EXPECT_EQ(dib4.PixelIndex(0, 0), 1);
  EXPECT_EQ(dib4.PixelIndex(1, 0), 2);
  EXPECT_EQ(dib4.PixelIndex(2, 0), 3);
  EXPECT_EQ(dib4.PixelIndex(0, 1), 0xA);
  EXPECT_EQ(dib4.PixelIndex(2, 1), 0xC);
  // The fill nibble (F) is not a pixel, so it need not be a palette slot.
  TDIB shortPalette;
  // The palette has slots 0 to 3; the pixels are 0, 1, 2 below and 3, 2, 1 above. A reader that
  // checked the left-over F against the palette would refuse this valid picture.
  shortPalette.LoadFromBytes(SmallBitmap(4, 4, {0x01, 0x2F, 0, 0, 0x32, 0x1F, 0, 0}));
  EXPECT_EQ(shortPalette.Palette().size(), 4u);
  EXPECT_EQ(shortPalette.PixelIndex(0, 0), 3);
}

// Spoil changes a fresh copy of Bullet.bmp in place. Message must be in lower case, because the
// error's text is lowered before the search.
struct TBadCase {
  const char* What;
  std::function<void(TBytes&)> Spoil;
  const char* Message;  // part of the error's text
};

// The numbers fit Bullet.bmp: 9 by 9 at 4 bits, 190 bytes, palette from 54 up to 118. An image
// size of 71 is one short of 72, 17 colours are one more than 4 bits can address, and offset 60
// falls inside the palette. The two huge cases also set the stored image size to 0, so that it
// does not contradict the dimensions first. A row then needs 2^30 bytes, and with both sides huge
// the product is about 2^61, far past 32 bits.
const TBadCase badCases[] = {
    {"empty", [](TBytes& b) { b.clear(); }, "truncated"},
    {"only a file header", [](TBytes& b) { b.resize(14); }, "truncated"},
    {"info header cut", [](TBytes& b) { b.resize(14 + 39); }, "truncated"},
    {"palette cut", [](TBytes& b) { b.resize(14 + 40 + 10); }, "truncated"},
    {"last pixel byte missing", [](TBytes& b) { b.pop_back(); }, "truncated"},
    {"core header", [](TBytes& b) { Set32(b, 14, 12); }, "header"},
    {"version 5 header", [](TBytes& b) { Set32(b, 14, 124); }, "header"},
    {"zero width", [](TBytes& b) { Set32(b, 18, 0); }, "width"},
    {"negative width", [](TBytes& b) { Set32(b, 18, static_cast<std::uint32_t>(-9)); }, "width"},
    {"top-down rows", [](TBytes& b) { Set32(b, 22, static_cast<std::uint32_t>(-9)); }, "height"},
    {"zero height", [](TBytes& b) { Set32(b, 22, 0); }, "height"},
    {"two planes", [](TBytes& b) { Set16(b, 26, 2); }, "plane"},
    {"1 bit", [](TBytes& b) { Set16(b, 28, 1); }, "depth"},
    {"24 bits", [](TBytes& b) { Set16(b, 28, 24); }, "depth"},
    {"run-length coded", [](TBytes& b) { Set32(b, 30, 2); }, "compression"},
    {"bit fields", [](TBytes& b) { Set32(b, 30, 3); }, "compression"},
    {"image size too small", [](TBytes& b) { Set32(b, 34, 71); }, "size"},
    {"palette larger than the depth", [](TBytes& b) { Set32(b, 46, 17); }, "palette"},
    {"pixel beyond a short palette", [](TBytes& b) { Set32(b, 46, 2); }, "palette"},
    {"pixels said to start inside the palette", [](TBytes& b) { Set32(b, 10, 60); }, "offset"},
    {"pixels said to start past the end", [](TBytes& b) { Set32(b, 10, 0xFFFFFFF0); }, "offset"},
    {"huge width", [](TBytes& b) { Set32(b, 18, 0x7FFFFFFF), Set32(b, 34, 0); }, "truncated"},
    {"huge both",
     [](TBytes& b) { Set32(b, 18, 0x7FFFFFFF), Set32(b, 22, 0x7FFFFFFF), Set32(b, 34, 0); },
     "truncated"},
};

TEST(DIBReader, RefusesWhatItCannotRead) {
  const TBytes good = Resource("Bullet.bmp");
  for (const TBadCase& c : badCases) {
    TBytes bytes = good;
    c.Spoil(bytes);
    TDIB dib;
    try {
      dib.LoadFromBytes(bytes);
      ADD_FAILURE() << c.What << ": accepted";
    } catch (const EInvalidGraphic& e) {
      std::string text = e.Message;
      for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_NE(text.find(c.Message), std::string::npos) << c.What << ": " << e.Message;
    }
    EXPECT_TRUE(dib.Empty()) << c.What;
    // The same faults in the bare form (no file header), where that form can carry them.
    if (bytes.size() > 14 && std::string(c.What).find("start") == std::string::npos &&
        std::string(c.What) != "only a file header") {
      // The two offset cases are left out through the word "start" in their names: bytes 10 to 13
      // go away with the file header, and the rest is a good picture. Rewording those names
      // changes which cases run here.
      EXPECT_THROW(dib.LoadFromBytes(std::span(bytes).subspan(14)), EInvalidGraphic) << c.What;
    }
  }
}

TEST(DIBReader, FailedLoadKeepsThePreviousPicture) {
  TDIB dib;
  dib.LoadFromBytes(FindResource("Enemy.bmp"));
  TBytes bad = Resource("Bullet.bmp");
  bad.pop_back();
  EXPECT_THROW(dib.LoadFromBytes(bad), EInvalidGraphic);
  // Width 20 is Enemy.bmp's; Bullet.bmp has 9. A 9 by 9 picture has no pixel at (10, 10) and would
  // give 0, so 255 shows that the old pixels are still held.
  EXPECT_EQ(dib.Width(), 20);
  EXPECT_EQ(dib.Red(10, 10), 255);
}

TEST(DIBReader, EveryCutOfEveryPictureIsRefused) {
  // No prefix short of the whole file is a picture; none may be read past its end.
  for (const char* name : {"Enemy.bmp", "Player.bmp", "Bullet.bmp", "BulletEx.bmp"}) {
    const TBytes file = Resource(name);
    for (std::size_t n = 0; n < file.size(); ++n) {
      // Copies exactly n bytes, so a read past the end leaves the vector instead of landing on the
      // rest of the picture, and a memory checker can catch it.
      const TBytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
      TDIB dib;
      EXPECT_THROW(dib.LoadFromBytes(cut), EInvalidGraphic) << name << " cut to " << n;
    }
  }
}

TEST(DIBReader, SavedFuzzInputsKeepEveryRule) {
  // Inputs the picture fuzzer found interesting, replayed through the same checks.
  namespace fs = std::filesystem;
  const fs::path corpus = fs::path(ZELVRAND_SOURCE_DIR) / "tests/fuzz/corpus/pictures";
  ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
  int replayed = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const TBytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(CheckPicture(bytes.data(), bytes.size()), "") << entry.path();
    ++replayed;
  }
  // Without the count an empty folder would pass with nothing replayed.
  EXPECT_GT(replayed, 0) << "the corpus is empty";
}

#if !defined(_WIN32)
// The asset tool is a developer tool of the Linux build; the files it checks are the same
// everywhere.
TEST(Assets, CommittedFilesAreWhatTheAssetToolDraws) {
  // The pictures are drawn as text in tools/zelvrand-assets; the committed files must not
  // drift from it.
  namespace fs = std::filesystem;
  const fs::path tool = fs::path(ZELVRAND_BINARY_DIR) / "zelvrand-assets";
  ASSERT_TRUE(fs::exists(tool)) << tool;
  // The process number keeps test runs going on at the same time out of one another's folder.
  const fs::path out =
      fs::temp_directory_path() / ("zelvrand-assets-" + std::to_string(::getpid()));
  fs::create_directories(out);
  const std::string command = "\"" + tool.string() + "\" \"" + out.string() + "\" > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char* name :
       {"Enemy.bmp", "Player.bmp", "Bullet.bmp", "BulletEx.bmp", "Zelvrand.ico"}) {
    std::ifstream in(out / name, std::ios::binary);
    const TBytes drawn{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Compares raw bytes with the embedded copies, which also covers the icon, a file the bitmap
    // tests do not load.
    EXPECT_EQ(drawn, Resource(name)) << name;
  }
  fs::remove_all(out);
}
#endif

}  // namespace
