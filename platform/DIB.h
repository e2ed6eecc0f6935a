#pragma once
// A palettised device-independent bitmap as the pictures are stored: a 40-byte information
// header, a palette of blue-green-red-0 entries and bottom-up rows padded to 4 bytes.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/System.h"

class EInvalidGraphic : public Exception {
  using Exception::Exception;
};

class TDIB {
 public:
  // Reads the stored form: a BMP file (with its 14-byte file header) or the bare information
  // header onward. Raises EInvalidGraphic naming what is wrong.
  void LoadFromBytes(std::span<const std::uint8_t> bytes);
  // The stored form as a BMP file, file header included.
  std::vector<std::uint8_t> SaveToBytes() const;

  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int BitCount() const { return FBitCount; }
  // Palette entries as stored (blue, green, red, 0 each).
  const std::vector<std::uint32_t>& Palette() const { return FPalette; }
  // Palette index of pixel (x, y), (0, 0) the top-left pixel; 0 outside the picture.
  std::uint8_t PixelIndex(int x, int y) const;
  // Colour of pixel (x, y); black outside the picture.
  std::uint8_t Red(int x, int y) const;
  std::uint8_t Green(int x, int y) const;
  std::uint8_t Blue(int x, int y) const;
  // Bytes of one stored row (a multiple of 4) and of all rows.
  int RowBytes() const;
  const std::vector<std::uint8_t>& Bits() const { return FBits; }

 private:
  std::uint32_t Color(int x, int y) const;
  int FWidth = 0;
  int FHeight = 0;
  int FBitCount = 0;
  std::vector<std::uint32_t> FPalette;
  std::vector<std::uint8_t> FBits;  // stored rows, bottom row first
};
