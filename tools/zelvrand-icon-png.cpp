// Writes the program icon as a PNG for desktop menus, enlarged by a whole factor with every
// pixel repeated (no smoothing), so that the menu shows the same pixels as the window does.
//   zelvrand-icon-png ICO_FILE SCALE OUTPUT.png
// The icon is read with the program's own reader, so the PNG cannot drift from the window's
// icon. The PNG's deflate stream uses stored blocks only: the files are small and need no
// compression library.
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

std::uint32_t Adler32(const std::vector<std::uint8_t>& data) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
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

// A zlib stream of stored deflate blocks (at most 65535 bytes each).
std::vector<std::uint8_t> StoredZlib(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> out{0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
    const bool last = at + length == raw.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(length));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(~length));
    out.push_back(static_cast<std::uint8_t>(~length >> 8));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  } while (at < raw.size());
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
  PutChunk(png, "IDAT", StoredZlib(rows));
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
