// Writes the program icon as a PNG for desktop menus, enlarged by a whole factor with every
// pixel repeated (no smoothing), so that the menu shows the same pixels as the window does.
//   zelvrand-icon-png ICO_FILE SCALE OUTPUT.png
// The icon is read with the program's own reader, so the PNG cannot drift from the window's
// icon. Rows repeat and runs of one colour are long, so a deflate stream of fixed codes that
// refers back to the pixel before and the row above makes them small (a few hundred bytes to
// about two kilobytes) without a compression library, which the browser build does not have.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sdl/Icon.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "zelvrand-icon-png: %s\n", what.c_str());
  std::exit(1);
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutBE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& png, const char type[4],
              const std::vector<std::uint8_t>& data) {
  PutBE32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBE32(png, Crc32(png.data() + start, png.size() - start));
}

std::uint32_t Adler32(const std::vector<std::uint8_t>& data) {
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

// Deflate's bit stream: values least significant bit first, Huffman codes most significant first.
class TBits {
 public:
  void Put(std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) PutBit((value >> i) & 1);
  }
  void PutCode(std::uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) PutBit((code >> i) & 1);
  }
  std::vector<std::uint8_t> Take() { return std::move(FBytes); }

 private:
  void PutBit(std::uint32_t bit) {
    if (FUsed == 0) FBytes.push_back(0);
    FBytes.back() = static_cast<std::uint8_t>(FBytes.back() | bit << FUsed);
    FUsed = (FUsed + 1) % 8;
  }
  std::vector<std::uint8_t> FBytes;
  int FUsed = 0;
};

// A literal or length symbol in deflate's fixed code.
void PutSymbol(TBits& bits, int symbol) {
  if (symbol < 144)
    bits.PutCode(0x30 + symbol, 8);
  else if (symbol < 256)
    bits.PutCode(0x190 + symbol - 144, 9);
  else if (symbol < 280)
    bits.PutCode(symbol - 256, 7);
  else
    bits.PutCode(0xC0 + symbol - 280, 8);
}

void PutMatch(TBits& bits, int length, int distance) {
  static constexpr int LengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr int LengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                        2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static constexpr int DistanceBase[] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                         33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static constexpr int DistanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2, 3,  3,  4,  4,  5,  5,  6,
                                          6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  int l = 28;
  while (LengthBase[l] > length) --l;
  PutSymbol(bits, 257 + l);
  bits.Put(static_cast<std::uint32_t>(length - LengthBase[l]), LengthExtra[l]);
  int d = 29;
  while (DistanceBase[d] > distance) --d;
  bits.PutCode(static_cast<std::uint32_t>(d), 5);
  bits.Put(static_cast<std::uint32_t>(distance - DistanceBase[d]), DistanceExtra[d]);
}

// The rows as one zlib stream, as a PNG's image data is: one block of fixed codes, each place
// either a literal byte or the longest copy of what lies one pixel or one row before it, or
// where the same three bytes were last seen.
std::vector<std::uint8_t> Compressed(const std::vector<std::uint8_t>& raw, std::size_t rowBytes) {
  TBits bits;
  bits.Put(1, 1);  // the last block
  bits.Put(1, 2);  // of fixed codes
  std::vector<std::size_t> seen(1 << 16, 0);
  const auto key = [&raw](std::size_t at) {
    return (raw[at] * 251u + raw[at + 1] * 31u + raw[at + 2]) & 0xFFFFu;
  };
  const auto remember = [&](std::size_t at) {
    if (at + 2 < raw.size()) seen[key(at)] = at + 1;
  };
  for (std::size_t at = 0; at < raw.size();) {
    std::size_t best = 0, from = 0;
    const std::size_t last = at + 2 < raw.size() ? seen[key(at)] : 0;
    const std::size_t back[] = {4, rowBytes, last != 0 ? at + 1 - last : 0};
    for (const std::size_t distance : back) {
      if (distance == 0 || distance > at || distance > 32768) continue;
      std::size_t length = 0;
      while (length < 258 && at + length < raw.size() && raw[at + length] == raw[at + length - distance])
        ++length;
      if (length > best) {
        best = length;
        from = distance;
      }
    }
    if (best >= 3) {
      PutMatch(bits, static_cast<int>(best), static_cast<int>(from));
      for (const std::size_t end = at + best; at < end; ++at) remember(at);
    } else {
      PutSymbol(bits, raw[at]);
      remember(at++);
    }
  }
  PutSymbol(bits, 256);  // the end of the block
  std::vector<std::uint8_t> out{0x78, 0x01};
  const std::vector<std::uint8_t> stream = bits.Take();
  out.insert(out.end(), stream.begin(), stream.end());
  PutBE32(out, Adler32(raw));
  return out;
}

// An 8-bit RGBA PNG of the ARGB8888 surface, each pixel repeated scale by scale times.
std::vector<std::uint8_t> EncodePng(const SDL_Surface& icon, int scale) {
  const int width = icon.w * scale, height = icon.h * scale;
  std::vector<std::uint8_t> rows;
  rows.reserve(static_cast<std::size_t>(height) * (1 + 4 * static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);  // filter type None
    const auto* src =
        reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(icon.pixels) +
                                               static_cast<std::size_t>(y / scale) * icon.pitch);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t argb = src[x / scale];
      rows.push_back(static_cast<std::uint8_t>(argb >> 16));
      rows.push_back(static_cast<std::uint8_t>(argb >> 8));
      rows.push_back(static_cast<std::uint8_t>(argb));
      rows.push_back(static_cast<std::uint8_t>(argb >> 24));
    }
  }
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBE32(header, static_cast<std::uint32_t>(width));
  PutBE32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", Compressed(rows, 1 + 4 * static_cast<std::size_t>(width)));
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zelvrand-icon-png ICO_FILE SCALE OUTPUT.png\n");
    return 2;
  }
  const int scale = std::atoi(argv[2]);
  if (scale < 1 || scale > 16) Fail("SCALE must be a whole number from 1 to 16");

  std::ifstream in(argv[1], std::ios::binary);
  if (!in) Fail(std::string("cannot read ") + argv[1]);
  const std::vector<std::uint8_t> ico{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
  const TSdlSurfacePtr icon = CreateIconSurface(ico);
  if (icon == nullptr) Fail(std::string(argv[1]) + " is not a 32-bit icon");
  const std::vector<std::uint8_t> png = EncodePng(*icon, scale);

  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  out.close();
  if (!out) Fail(std::string("cannot write ") + argv[3]);
  return 0;
}
