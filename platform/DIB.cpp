/*
 * Converts BMP bytes to and from a palettised picture of 4 or 8 bits per pixel and answers pixel
 * queries on it. Loading parses and checks everything in locals and sets the members last, so a
 * load that raises leaves the earlier picture intact. Rows are kept as stored, bottom row first
 * and with their padding, so saving copies them out unchanged and the pixel lookups turn y round
 * instead.
 */
#include "platform/DIB.h"

#include <cstddef>

namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t InfoHeaderSize = 40;

// Every read goes through here, so a short or lying header can never reach past the input.
class TReader {
 public:
  explicit TReader(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}
  std::uint32_t U16(std::size_t at) const {
    Need(at, 2);
    return static_cast<std::uint32_t>(FBytes[at] | FBytes[at + 1] << 8);
  }
  std::uint32_t U32(std::size_t at) const {
    Need(at, 4);
    return U16(at) | U16(at + 2) << 16;
  }
  std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
  void Need(std::size_t at, std::size_t count) const {
    // Subtracting avoids the wrap that at + count could suffer, and the first test keeps the
    // subtraction itself from going below zero. With 60 bytes, 4 bytes at 58 raise because only 2
    // remain.
    if (at > FBytes.size() || count > FBytes.size() - at)
      throw EInvalidGraphic("Bitmap is truncated");
  }

 private:
  std::span<const std::uint8_t> FBytes;
};

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

void TDIB::LoadFromBytes(std::span<const std::uint8_t> bytes) {
  const TReader in(bytes);
  std::size_t info = 0;
  bool hasFileHeader = false;
  std::size_t bitsOffsetFromFile = 0;
  // Input without the BM mark is taken as starting at the information header; input too short for
  // either is caught by Need.
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    in.Need(0, FileHeaderSize);
    hasFileHeader = true;
    bitsOffsetFromFile = in.U32(10);
    info = FileHeaderSize;
  }

  in.Need(info, InfoHeaderSize);
  if (in.U32(info) != InfoHeaderSize) throw EInvalidGraphic("Unsupported bitmap header size");
  const std::int32_t width = in.I32(info + 4);
  const std::int32_t height = in.I32(info + 8);
  const std::uint32_t planes = in.U16(info + 12);
  const std::uint32_t bitCount = in.U16(info + 14);
  const std::uint32_t compression = in.U32(info + 16);
  const std::uint32_t imageSize = in.U32(info + 20);
  const std::uint32_t colorsUsed = in.U32(info + 32);

  if (width <= 0) throw EInvalidGraphic("Invalid bitmap width");
  // Top-down bitmaps (negative height) are not a form the pictures are stored in.
  if (height <= 0) throw EInvalidGraphic("Invalid bitmap height");
  if (planes != 1) throw EInvalidGraphic("Invalid bitmap plane count");
  if (bitCount != 4 && bitCount != 8) throw EInvalidGraphic("Unsupported bitmap bit depth");
  if (compression != 0) throw EInvalidGraphic("Unsupported bitmap compression");

  const std::uint32_t maxColors = 1u << bitCount;
  if (colorsUsed > maxColors) throw EInvalidGraphic("Invalid bitmap palette size");
  // A count of 0 stands for the full palette: 16 entries at 4 bits, 256 at 8.
  const std::uint32_t paletteSize = colorsUsed == 0 ? maxColors : colorsUsed;

  // 64-bit arithmetic: width and height come from the file and may be huge.
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
  // Rows are rounded up to 4 bytes: 5 pixels at 4 bits are 20 bits, (20 + 31) / 32 * 4 = 4 bytes.
  // Both factors are at most 2^31, so the product fits in 64 bits.
  const std::uint64_t dataSize = rowBytes * static_cast<std::uint64_t>(height);
  if (imageSize != 0 && imageSize < dataSize) throw EInvalidGraphic("Invalid bitmap image size");

  const std::size_t paletteOffset = info + InfoHeaderSize;
  in.Need(paletteOffset, std::size_t{4} * paletteSize);
  std::size_t bitsOffset = paletteOffset + std::size_t{4} * paletteSize;
  if (hasFileHeader) {
    // A gap between palette and pixels is accepted, an overlap is not. The upper bound also keeps
    // the subtraction in the data size check below from wrapping.
    if (bitsOffsetFromFile < bitsOffset || bitsOffsetFromFile > bytes.size())
      throw EInvalidGraphic("Invalid bitmap data offset");
    bitsOffset = bitsOffsetFromFile;
  }
  if (dataSize > bytes.size() - bitsOffset) throw EInvalidGraphic("Bitmap is truncated");

  std::vector<std::uint32_t> palette(paletteSize);
  for (std::uint32_t i = 0; i < paletteSize; ++i)
    palette[i] = in.U32(paletteOffset + 4 * i) & 0x00FFFFFF;
  std::vector<std::uint8_t> bits(
      bytes.begin() + static_cast<std::ptrdiff_t>(bitsOffset),
      bytes.begin() + static_cast<std::ptrdiff_t>(bitsOffset + dataSize));

  // A pixel naming a slot the palette does not have has no colour.
  for (std::uint64_t y = 0; y < static_cast<std::uint64_t>(height); ++y)
    for (std::uint64_t x = 0; x < static_cast<std::uint64_t>(width); ++x) {
      // At 4 bits a byte holds two pixels, the left one in the high half: x = 5 reads the low half
      // of byte 2. Color relies on this check when it indexes FPalette with a stored pixel.
      const std::uint8_t byte = bits[y * rowBytes + x * bitCount / 8];
      const std::uint32_t index = bitCount == 8 ? byte : (x % 2 == 0 ? byte >> 4 : byte & 0x0F);
      if (index >= paletteSize) throw EInvalidGraphic("Bitmap pixel outside its palette");
    }

  FWidth = width;
  FHeight = height;
  FBitCount = static_cast<int>(bitCount);
  FPalette = std::move(palette);
  FBits = std::move(bits);
}

std::vector<std::uint8_t> TDIB::SaveToBytes() const {
  const std::uint32_t paletteBytes = static_cast<std::uint32_t>(4 * FPalette.size());
  // Pixels follow the palette directly, whatever gap the loaded file had: 14 + 40 + 4 * 16 = 118
  // for 16 entries.
  const std::uint32_t bitsOffset = FileHeaderSize + InfoHeaderSize + paletteBytes;
  const std::uint32_t dataSize = static_cast<std::uint32_t>(FBits.size());
  const bool fullPalette = FBitCount > 0 && FPalette.size() == (std::size_t{1} << FBitCount);

  std::vector<std::uint8_t> out;
  out.reserve(bitsOffset + dataSize);
  out.push_back('B');
  out.push_back('M');
  Put32(out, bitsOffset + dataSize);
  Put32(out, 0);
  Put32(out, bitsOffset);
  // From here the fields must keep the order and widths that LoadFromBytes reads by offset.
  Put32(out, InfoHeaderSize);
  Put32(out, static_cast<std::uint32_t>(FWidth));
  Put32(out, static_cast<std::uint32_t>(FHeight));
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(FBitCount));
  Put32(out, 0);
  Put32(out, dataSize);
  Put32(out, 0);
  Put32(out, 0);
  // A full palette is written as 0, which loading expands again; a shorter one, say 10 entries,
  // needs its own count.
  Put32(out, fullPalette ? 0 : static_cast<std::uint32_t>(FPalette.size()));
  Put32(out, 0);
  for (std::uint32_t entry : FPalette) Put32(out, entry);
  out.insert(out.end(), FBits.begin(), FBits.end());
  return out;
}

std::uint8_t TDIB::PixelIndex(int x, int y) const {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
  // Row 0 of the picture is the last one stored: with a height of 3, y = 0 starts at 2 *
  // RowBytes().
  const std::size_t row = static_cast<std::size_t>(FHeight - 1 - y) * RowBytes();
  if (FBitCount == 8) return FBits[row + x];
  const std::uint8_t byte = FBits[row + x / 2];
  return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

std::uint32_t TDIB::Color(int x, int y) const {
  // PixelIndex alone would give 0 outside the picture, and that would pick palette entry 0 instead
  // of black, or read an empty palette.
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
  return FPalette[PixelIndex(x, y)];
}

std::uint8_t TDIB::Red(int x, int y) const {
  return static_cast<std::uint8_t>(Color(x, y) >> 16);
}
std::uint8_t TDIB::Green(int x, int y) const {
  return static_cast<std::uint8_t>(Color(x, y) >> 8);
}
std::uint8_t TDIB::Blue(int x, int y) const {
  return static_cast<std::uint8_t>(Color(x, y));
}

int TDIB::RowBytes() const {
  // Must agree with the row size computed in LoadFromBytes, since it locates rows in FBits.
  return static_cast<int>((static_cast<std::int64_t>(FWidth) * FBitCount + 31) / 32 * 4);
}
