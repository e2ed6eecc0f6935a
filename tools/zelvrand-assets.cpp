// Writes the game's four sprite pictures and its icon into a folder (default: ./assets, so run
// it from the top of the source tree). The pixels are drawn here as text so that the committed
// files can be rebuilt and checked at any time:  zelvrand-assets [OUTPUT_FOLDER]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct TColor {
  std::uint8_t R, G, B;
};

// One palette slot per map character; slots not named here are zero.
struct TSlot {
  char Key;
  int Index;
  TColor Color;
};

// A picture as text, one character a pixel. EncodePicture handles a BitCount of 8 (one byte a
// pixel) or 4 (two pixels a byte), and a slot's Index must stay below 1 << BitCount.
struct TPicture {
  const char* FileName;
  int BitCount;
  std::vector<TSlot> Slots;
  std::vector<std::string> Rows;  // top row first
  // How many pixels of a key the map must hold. A slip while editing Rows then stops the program
  // instead of changing the picture, so an intended redraw has to update these numbers too. Keys
  // not listed go uncounted.
  std::vector<std::pair<char, int>> Counts;
};

// The enemy: a red disc on white, the white being its transparent colour.
const TPicture Enemy{"Enemy.bmp",
                     8,
                     {{'.', 0, {255, 255, 255}}, {'R', 1, {255, 0, 0}}},
                     {
                         ".......RRRRRR.......", ".....RRRRRRRRRR.....", "...RRRRRRRRRRRRRR...",
                         "..RRRRRRRRRRRRRRRR..", "..RRRRRRRRRRRRRRRR..", ".RRRRRRRRRRRRRRRRRR.",
                         ".RRRRRRRRRRRRRRRRRR.", "RRRRRRRRRRRRRRRRRRRR", "RRRRRRRRRRRRRRRRRRRR",
                         "RRRRRRRRRRRRRRRRRRRR", "RRRRRRRRRRRRRRRRRRRR", "RRRRRRRRRRRRRRRRRRRR",
                         "RRRRRRRRRRRRRRRRRRRR", ".RRRRRRRRRRRRRRRRRR.", ".RRRRRRRRRRRRRRRRRR.",
                         "..RRRRRRRRRRRRRRRR..", "..RRRRRRRRRRRRRRRR..", "...RRRRRRRRRRRRRR...",
                         ".....RRRRRRRRRR.....", ".......RRRRRR.......",
                     },
                     {{'R', 316}}};

// The player: a white disc with a teal centre on black. The background uses two palette
// slots that both hold black ('.' and ','), as the picture was painted; transparency goes by
// colour, so both stay invisible.
const TPicture Player{
    "Player.bmp",
    8,
    {{'.', 0, {0, 0, 0}}, {'O', 1, {255, 255, 255}}, {'T', 2, {48, 128, 128}}, {',', 3, {0, 0, 0}}},
    {
        "....OOOOO....",
        "..OOOOOOOOO..",
        ".OOOOOOOOOOO.",
        ".OOOOOOOOOOO.",
        "OOOOTTTTTOOOO",
        "OOOOTTTTTOOOO",
        "OOOOTTTTTOOOO",
        "OOOOTTTTTOOOO",
        "OOOOTTTTTOOOO",
        ",OOOOOOOOOOO,",
        ",OOOOOOOOOOO,",
        ",,OOOOOOOOO,,",
        ",,,,OOOOO,,,,",
    },
    {{'O', 112}, {'T', 25}, {'.', 16}, {',', 16}}};

// Of the 81 pixels, 60 are blue and 9 white; the 12 corner pixels left over are background.
const TPicture Bullet{"Bullet.bmp",
                      4,
                      {{'.', 0, {0, 0, 0}}, {'B', 1, {0, 0, 255}}, {'O', 2, {255, 255, 255}}},
                      {
                          "..BBBBB..",
                          ".BBBBBBB.",
                          "BBBBBBBBB",
                          "BBBOOOBBB",
                          "BBBOOOBBB",
                          "BBBOOOBBB",
                          "BBBBBBBBB",
                          ".BBBBBBB.",
                          "..BBBBB..",
                      },
                      {{'B', 60}, {'O', 9}}};

// The same outline as Bullet with the white centre filled in, hence 60 + 9 = 69 blue pixels.
const TPicture BulletEx{"BulletEx.bmp",
                        4,
                        {{'.', 0, {0, 0, 0}}, {'B', 1, {0, 0, 255}}},
                        {
                            "..BBBBB..",
                            ".BBBBBBB.",
                            "BBBBBBBBB",
                            "BBBBBBBBB",
                            "BBBBBBBBB",
                            "BBBBBBBBB",
                            "BBBBBBBBB",
                            ".BBBBBBB.",
                            "..BBBBB..",
                        },
                        {{'B', 69}}};

// The icon's lettering: the game's name split into two words, 5 by 9 letters one pixel apart.
const std::vector<std::string> IconLetters[2][4] = {
    {
        {"#####", "....#", "....#", "...#.", "..#..", ".#...", "#....", "#....", "#####"},
        {"#####", "#....", "#....", "#....", "###..", "#....", "#....", "#....", "#####"},
        {"#....", "#....", "#....", "#....", "#....", "#....", "#....", "#....", "#####"},
        {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."},
    },
    {
        {"####.", "#...#", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#", "#...#"},
        {".###.", "#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#", "#...#"},
        {"#...#", "##..#", "##..#", "#.#.#", "#.#.#", "#..##", "#..##", "#...#", "#...#"},
        {"###..", "#..#.", "#...#", "#...#", "#...#", "#...#", "#...#", "#..#.", "###.."},
    },
};
constexpr int IconSize = 32;
// The '#' marks in IconLetters: 66 in the first word and 88 in the second. EncodeIcon refuses any
// other total.
constexpr int IconOpaquePixels = 154;
constexpr TColor IconColor{221, 40, 0};

// Ends the process with status 1, so callers carry on only when their check has passed.
void Fail(const std::string& what) {
  std::cerr << "zelvrand-assets: " << what << "\n";
  std::exit(1);
}

// Both formats store numbers with the low byte first; bits above the lowest 16 are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Low half first, so 0x12345678 is written as 78 56 34 12.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The 40-byte header shared by the bitmaps and the icon. A positive height announces rows stored
// from the bottom up, which is why both encoders walk y downwards. The zero colour count near the
// end means a full palette for the bit depth.
void PutInfoHeader(std::vector<std::uint8_t>& out, int width, int height, int bitCount,
                   std::uint32_t imageSize) {
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width));
  Put32(out, static_cast<std::uint32_t>(height));
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(bitCount));
  Put32(out, 0);  // no compression
  Put32(out, imageSize);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
}

// Builds a complete .bmp in memory: file header, info header, palette, then pixels. The map is
// checked before anything is encoded.
std::vector<std::uint8_t> EncodePicture(const TPicture& pic) {
  const int height = static_cast<int>(pic.Rows.size());
  const int width = static_cast<int>(pic.Rows[0].size());
  // The pixel loop indexes every row up to the first row's width, so a shorter row would be read
  // past its end.
  for (const std::string& row : pic.Rows)
    if (static_cast<int>(row.size()) != width) Fail(std::string(pic.FileName) + ": ragged rows");
  for (auto [key, expected] : pic.Counts) {
    int n = 0;
    for (const std::string& row : pic.Rows)
      for (char c : row) n += c == key;
    if (n != expected)
      Fail(std::string(pic.FileName) + ": " + std::to_string(n) + " pixels of '" + key +
           "', expected " + std::to_string(expected));
  }

  const int paletteSize = 1 << pic.BitCount;
  // Rows are padded to a multiple of four bytes. Player, 13 pixels at 8 bits, needs 104 bits and
  // takes 16 bytes; Bullet, 9 pixels at 4 bits, needs 36 bits and takes 8.
  const int rowBytes = (width * pic.BitCount + 31) / 32 * 4;
  const std::uint32_t imageSize = static_cast<std::uint32_t>(rowBytes * height);
  // File header, info header and four bytes per palette entry: 1078 for the 8-bit pictures, 118
  // for the 4-bit ones.
  const std::uint32_t bitsOffset = 14 + 40 + 4 * paletteSize;

  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, bitsOffset + imageSize);
  Put32(out, 0);
  Put32(out, bitsOffset);
  PutInfoHeader(out, width, height, pic.BitCount, imageSize);

  // Written at full length even though few slots are used, since bitsOffset counts every entry.
  std::vector<TColor> palette(paletteSize, TColor{0, 0, 0});
  for (const TSlot& slot : pic.Slots) palette[slot.Index] = slot.Color;
  for (const TColor& c : palette) {
    out.push_back(c.B);
    out.push_back(c.G);
    out.push_back(c.R);
    out.push_back(0);
  }

  auto slotOf = [&](char key) {
    for (const TSlot& slot : pic.Slots)
      if (slot.Key == key) return slot.Index;
    // Fail does not return; the return after it only satisfies the lambda's result type.
    Fail(std::string(pic.FileName) + ": no palette slot for '" + key + "'");
    return 0;
  };
  for (int y = height - 1; y >= 0; --y) {  // bottom row first
    // The zeros supply the padding and give the 4-bit branch clear halves to OR into.
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (int x = 0; x < width; ++x) {
      const int index = slotOf(pic.Rows[y][x]);
      // At 4 bits the left pixel of a pair takes the high half. Bullet's row "BBBOOOBBB" has
      // indices 1 1 1 2 2 2 1 1 1 and becomes 11 12 22 11 10 in hexadecimal, followed by three
      // padding bytes.
      if (pic.BitCount == 8)
        row[x] = static_cast<std::uint8_t>(index);
      else
        row[x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// Draws the letters onto a 32 by 32 text canvas, checks the result, then encodes it as an icon
// file holding one image: directory, info header, colour rows, mask rows.
std::vector<std::uint8_t> EncodeIcon() {
  std::vector<std::string> canvas(IconSize, std::string(IconSize, '.'));
  constexpr int letterWidth = 5, letterHeight = 9, wordGap = 2;
  // Four letters and the three one-pixel gaps between them: 23 pixels.
  constexpr int wordWidth = 4 * letterWidth + 3;
  // Centres the block, rounding down: left is (32 - 23) / 2 = 4 and top is (32 - 18 - 2) / 2 = 6.
  // The second word therefore starts at row 17, and the lettering ends at column 26 and row 25.
  const int left = (IconSize - wordWidth) / 2;
  const int top = (IconSize - 2 * letterHeight - wordGap) / 2;
  for (int word = 0; word < 2; ++word)
    for (int letter = 0; letter < 4; ++letter) {
      const std::vector<std::string>& glyph = IconLetters[word][letter];
      // Glyph sizes are checked before the loops index into them.
      if (static_cast<int>(glyph.size()) != letterHeight) Fail("icon glyph height");
      for (int y = 0; y < letterHeight; ++y) {
        if (static_cast<int>(glyph[y].size()) != letterWidth) Fail("icon glyph width");
        for (int x = 0; x < letterWidth; ++x)
          if (glyph[y][x] == '#')
            canvas[top + word * (letterHeight + wordGap) + y]
                  [left + letter * (letterWidth + 1) + x] = '#';
      }
    }
  int opaque = 0;
  for (const std::string& row : canvas)
    for (char c : row) opaque += c == '#';
  // Letters that overlapped would also be caught here, as shared pixels count once.
  if (opaque != IconOpaquePixels)
    Fail("icon has " + std::to_string(opaque) + " opaque pixels, expected " +
         std::to_string(IconOpaquePixels));

  constexpr std::uint32_t colorBytes = IconSize * IconSize * 4;
  // One bit a pixel, padded to four bytes like the bitmap rows; 32 pixels fill exactly 4 bytes.
  constexpr std::uint32_t maskRowBytes = (IconSize + 31) / 32 * 4;
  constexpr std::uint32_t maskBytes = maskRowBytes * IconSize;
  // 40 + 4096 + 128 = 4264 bytes, so the whole file has 4286 with its directory.
  constexpr std::uint32_t imageBytes = 40 + colorBytes + maskBytes;

  std::vector<std::uint8_t> out;
  Put16(out, 0);  // ICONDIR: reserved, type 1 (icon), one image
  Put16(out, 1);
  Put16(out, 1);
  // Width and height are single bytes here, so a much larger IconSize would not fit.
  out.push_back(IconSize);  // ICONDIRENTRY
  out.push_back(IconSize);
  out.push_back(0);  // no palette
  out.push_back(0);
  Put16(out, 1);   // planes
  Put16(out, 32);  // bits per pixel
  Put32(out, imageBytes);
  // 6 bytes of ICONDIR and 16 of its one entry.
  Put32(out, 22);  // the image follows the directory
  // The image's height counts the colour rows and the mask rows together.
  PutInfoHeader(out, IconSize, 2 * IconSize, 32, colorBytes + maskBytes);
  for (int y = IconSize - 1; y >= 0; --y)
    for (int x = 0; x < IconSize; ++x) {
      // Blue, green, red, alpha; pixels outside the letters are zero throughout and so fully
      // transparent.
      const bool on = canvas[y][x] == '#';
      out.push_back(on ? IconColor.B : 0);
      out.push_back(on ? IconColor.G : 0);
      out.push_back(on ? IconColor.R : 0);
      out.push_back(on ? 255 : 0);
    }
  // AND mask: a set bit leaves the background showing.
  for (int y = IconSize - 1; y >= 0; --y) {
    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. A row without lettering
    // becomes four FF bytes.
    std::vector<std::uint8_t> row(maskRowBytes, 0);
    for (int x = 0; x < IconSize; ++x)
      if (canvas[y][x] != '#') row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// Replaces any file of that name. The folder must already exist, as opening a stream creates none.
void WriteFile(const std::string& folder, const std::string& name,
               const std::vector<std::uint8_t>& bytes) {
  const std::string path = folder + "/" + name;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // Closed before the test so that a failure while flushing counts too; the one check covers
  // opening, writing and closing.
  file.close();
  if (!file) Fail("cannot write " + path);
  std::cout << path << " (" << bytes.size() << " bytes)\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = "assets";
  if (argc > 1) folder = argv[1];
  // Each picture is encoded before its file is opened, so a failed check leaves that file as it
  // was, while files written earlier in the run stay replaced.
  for (const TPicture* pic : {&Enemy, &Player, &Bullet, &BulletEx})
    WriteFile(folder, pic->FileName, EncodePicture(*pic));
  WriteFile(folder, "Zelvrand.ico", EncodeIcon());
  return 0;
}
