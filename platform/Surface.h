#pragma once
// Pixels in memory as the drawing surface and the image list need them: a surface in a given
// pixel format, filled, read back, copied onto another with a colour key, and text rendered
// into a cell. The stand-ins (DXDraws) own this interface; the platform beneath implements it
// (platform/sdl/Surface.cpp), so that no SDL type appears above it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TDIB;

// How a surface stores a pixel: its size in bits and where red, green, blue and alpha sit in
// it (an alpha mask of 0: no alpha), as a display mode describes itself.
struct TPixelFormat {
  int BitsPerPixel = 0;
  std::uint32_t RMask = 0, GMask = 0, BMask = 0, AMask = 0;
  bool operator==(const TPixelFormat&) const = default;

  // 32 bits, 8 of them unused, then red, green, blue: the usual format of a desktop window.
  static const TPixelFormat RGB888;
  // 16 bits: 5 red, 6 green, 5 blue.
  static const TPixelFormat RGB565;
};

inline constexpr TPixelFormat TPixelFormat::RGB888{32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0};
inline constexpr TPixelFormat TPixelFormat::RGB565{16, 0xF800, 0x07E0, 0x001F, 0};

struct TRGB {
  std::uint8_t R, G, B;
  bool operator==(const TRGB&) const = default;
};

class TSurface;

// One whole picture to be drawn with its top-left at (X, Y).
struct TPictureDraw {
  const TSurface* Picture;
  int X, Y;
};

// A rectangle of pixels in one pixel format.
class TSurface {
 public:
  virtual ~TSurface() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual TPixelFormat Format() const = 0;
  // Sets every pixel to `pixel`, a value of the surface's own format (0 is black). Raises
  // Exception when the platform refuses.
  virtual void Fill(std::uint32_t pixel) = 0;
  // The colour of one pixel; (0, 0, 0) outside the surface.
  virtual TRGB Pixel(int x, int y) const = 0;
  // Copies the `width` by `height` area of `source` whose top-left is (sourceX, sourceY) so
  // that its top-left lands at (x, y), clipped to this surface (positions may be negative or
  // beyond it), leaving out the source's key colour if it has one. Raises Exception when the
  // platform refuses.
  virtual void Draw(const TSurface& source, int sourceX, int sourceY, int width, int height, int x,
                    int y) = 0;
  // Draw of the whole of `source` with its top-left at (x, y): the form a picture that is one
  // frame is drawn in, which spares the checks on the source's area.
  virtual void DrawWhole(const TSurface& source, int x, int y) {
    Draw(source, 0, 0, source.Width(), source.Height(), x, y);
  }
  // DrawWhole of each in turn, in their order (a later one over an earlier one where they
  // overlap): the draw pass hands over a run of sprites' pictures in one call.
  virtual void DrawWholeList(const TPictureDraw* draws, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) DrawWhole(*draws[i].Picture, draws[i].X, draws[i].Y);
  }
  // Writes the surface as an uncompressed 24-bit BMP file; false on failure.
  [[nodiscard]] virtual bool SaveToBMP(const std::string& fileName) const = 0;
};

// A black surface of that size and format; null when the platform cannot make it (or knows no
// such format).
[[nodiscard]] std::unique_ptr<TSurface> CreateSurface(int width, int height,
                                                      const TPixelFormat& format);

// The picture's pixels converted to `format`, ready to be drawn by TSurface::Draw; with `key`,
// pixels of that colour (as `format` stores it) are left out when drawing. Null when the
// platform cannot make the surface or set it up.
[[nodiscard]] std::unique_ptr<TSurface> CreatePictureSurface(const TDIB& picture,
                                                             const TPixelFormat& format,
                                                             const TRGB* key);

// The default sans-serif face at a size in points (converted at the form's own 96 pixels per
// inch, whatever the screen reports), for text on the drawing surface.
class TTextFace {
 public:
  virtual ~TTextFace() = default;
  // The text, black on an opaque white cell as tall as the face's line, in `format`. Raises
  // Exception when it cannot be rendered.
  virtual std::unique_ptr<TSurface> RenderCell(const std::string& text,
                                               const TPixelFormat& format) const = 0;
};

// Raises Exception when no face can be found or opened.
std::unique_ptr<TTextFace> CreateTextFace(int points);
