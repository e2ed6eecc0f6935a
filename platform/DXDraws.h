#pragma once
// The drawing surface (back surface, text canvas, present) and the image list with its pictures.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/DIB.h"
#include "platform/Surface.h"

class TDXDraw;
class TVideoOutput;
class TForm;

class EDirectDrawSurfaceError : public Exception {
  using Exception::Exception;
};
// What EDirectDrawSurfaceError says of a surface that cannot be made.
inline constexpr char SurfaceCannotBeCreated[] = "サーフェース を作成できません";

class TDirectDrawSurface;

// Text drawing on a surface: black text, each character cell on an opaque white background,
// in the default sans-serif face. One canvas per surface, made on first use and reused; the
// last text drawn is kept rendered, so the same text every frame is only copied.
class TDirectDrawSurfaceCanvas {
 public:
  explicit TDirectDrawSurfaceCanvas(TDirectDrawSurface& surface);
  ~TDirectDrawSurfaceCanvas();
  struct TCanvasFont {
    int Size = 8;  // points, converted with the screen's pixels per inch
  } Font;
  // Writes text with its top-left corner at (x, y).
  void TextOut(int x, int y, const std::string& text);
  // Ends a run of drawing. Text goes straight into the surface's pixels, so there is nothing to
  // hand back and this does nothing; the game calls it where a canvas must be let go of.
  void Release() {}

 private:
  TDirectDrawSurface& FSurface;
  std::unique_ptr<TTextFace> FFace;
  int FFontSize = 0;
  std::string FCellText;
  std::unique_ptr<TSurface> FCell;
};

// A drawing surface in the display's pixel format. Tests read its pixels directly.
class TDirectDrawSurface {
 public:
  // A black surface; raises EDirectDrawSurfaceError (SurfaceCannotBeCreated) when it cannot be
  // made.
  TDirectDrawSurface(int width, int height, const TPixelFormat& format);
  ~TDirectDrawSurface();
  TDirectDrawSurface(const TDirectDrawSurface&) = delete;
  TDirectDrawSurface& operator=(const TDirectDrawSurface&) = delete;

  int Width() const { return FSurface->Width(); }
  int Height() const { return FSurface->Height(); }
  TPixelFormat PixelFormat() const { return FSurface->Format(); }
  // The pixels themselves, for drawing into them and presenting them.
  TSurface& Pixels() { return *FSurface; }
  const TSurface& Pixels() const { return *FSurface; }

  // Fills the whole surface with the device colour (0 is black).
  void Fill(std::uint32_t deviceColor) { FSurface->Fill(deviceColor); }
  // The colour of one pixel; (0, 0, 0) outside the surface.
  TRGB Pixel(int x, int y) const { return FSurface->Pixel(x, y); }
  // The surface's text canvas, made on first use.
  TDirectDrawSurfaceCanvas& Canvas();
  // Writes the surface as an uncompressed 24-bit BMP file; false on failure.
  [[nodiscard]] bool SaveToBMP(const std::string& fileName) const {
    return FSurface->SaveToBMP(fileName);
  }

 private:
  std::unique_ptr<TSurface> FSurface;
  std::unique_ptr<TDirectDrawSurfaceCanvas> FCanvas;
};

// What a component attached to a TDXDraw hears about its surfaces.
enum class TDXDrawNotifyType { dxntInitialize, dxntRestore, dxntFinalize };
using TDXDrawNotifyEvent = std::function<void(TDXDraw& sender, TDXDrawNotifyType type)>;

enum class TCursor : int { crDefault = 0, crNone = -1 };

// The playfield's drawing surface: a back surface of the control's size that the game draws
// into and Flip presents at the vertical blank (or paced to the refresh rate).
class TDXDraw : public TComponent {
 public:
  explicit TDXDraw(TComponent* owner);
  ~TDXDraw() override;

  bool AutoInitialize = true;
  int SurfaceWidth = 480;
  int SurfaceHeight = 584;

  // Sets up the video objects on the owner form's window, builds the back surface and
  // announces dxntInitialize then dxntRestore. Does nothing when already set up.
  void Initialize();
  // Announces dxntFinalize and drops the video objects.
  void Finalize();
  bool Initialized() const { return FInitialized; }

  // The back surface; null while not set up.
  TDirectDrawSurface* Surface() const { return FSurface.get(); }
  // Presents the back surface: nothing while not set up; restores lost targets first and
  // skips the frame when that fails. The back surface keeps its content.
  void Flip();
  // Presents the back surface again without a tick and without waiting (window repaint); when
  // that fails (lost targets), restores them and presents it once more.
  void Repaint();
  // Rebuilds what a render-target or device reset lost and announces dxntRestore.
  void Restore(bool deviceLost = false);

  TCursor Cursor() const { return FCursor; }
  // -1 hides the mouse pointer over the playfield, 0 shows the default pointer.
  void SetCursor(TCursor cursor);

  // Listeners for initialise, restore and finalise (the image list registers here).
  int AddNotify(TDXDrawNotifyEvent event);
  void RemoveNotify(int handle) noexcept;

  TVideoOutput* Video() const { return FVideo.get(); }

 private:
  void Notify(TDXDrawNotifyType type);

  bool FInitialized = false;
  // The form this surface listens to, and its three listener handles there.
  TForm* FForm = nullptr;
  int FFormListeners[3] = {};
  std::unique_ptr<TVideoOutput> FVideo;
  std::unique_ptr<TDirectDrawSurface> FSurface;
  TCursor FCursor = TCursor::crDefault;
  std::vector<std::pair<int, TDXDrawNotifyEvent>> FNotifies;
  int FNextNotify = 1;
};

// One picture of the image list with its settings and its drawable copy.
class TPictureCollectionItem {
 public:
  std::string Name;
  TDIB Picture;
  int PatternWidth = 0;
  int PatternHeight = 0;
  int SkipWidth = 0;
  int SkipHeight = 0;
  bool SystemMemory = false;
  bool Transparent = true;
  TRGB TransparentColor{0, 0, 0};

  // PatternWidth when above 0, else the picture's width; likewise the height.
  int Width() const { return PatternWidth > 0 ? PatternWidth : Picture.Width(); }
  int Height() const { return PatternHeight > 0 ? PatternHeight : Picture.Height(); }
  // Number of frames (1 with the game's settings).
  int PatternCount() const;
  // Draws frame `patternIndex` with its top-left at (x, y), leaving out the transparent
  // colour, clipped to dest. Nothing without a drawable copy or for an unknown frame.
  void Draw(TDirectDrawSurface& dest, int x, int y, int patternIndex) const {
    // The game's pictures, drawn by every sprite every frame: one frame that is the whole
    // picture, with the settings it was worked out for.
    if (const TSurface* whole = WholeFrame(patternIndex)) {
      dest.Pixels().DrawWhole(*whole, x, y);
      return;
    }
    DrawFrame(dest, x, y, patternIndex);
  }
  // The drawable copy when frame `patternIndex` is the whole of it with the settings its frames
  // were worked out for (drawn with TSurface::DrawWhole as it stands), else null.
  const TSurface* WholeFrame(int patternIndex) const {
    return FWholeFrame && patternIndex == 0 && FSurface != nullptr && FGrid == CurrentGrid()
               ? FSurface.get()
               : nullptr;
  }

  // Drops the drawable copy and builds it again for this pixel format (raises
  // EDirectDrawSurfaceError, SurfaceCannotBeCreated, when the surface cannot be made).
  void Restore(const TPixelFormat& format);
  // Drops the drawable copy.
  void Finalize() { FSurface.reset(); }
  bool HasSurface() const { return FSurface != nullptr; }

 private:
  // Where each frame lies in the picture, worked out once for the settings it was worked out
  // for; a draw with other settings works it out again.
  struct TFrameGrid {
    int PatternWidth = -1, PatternHeight = -1, SkipWidth = -1, SkipHeight = -1;
    int PictureWidth = -1, PictureHeight = -1;
    bool operator==(const TFrameGrid&) const = default;
  };
  struct TFrameOrigin {
    int X, Y;
  };
  TFrameGrid CurrentGrid() const {
    return TFrameGrid{PatternWidth, PatternHeight,   SkipWidth,
                      SkipHeight,   Picture.Width(), Picture.Height()};
  }
  void BuildFrames() const;
  // Draw of any frame, with the settings as they are now.
  void DrawFrame(TDirectDrawSurface& dest, int x, int y, int patternIndex) const;

  std::unique_ptr<TSurface> FSurface;
  mutable TFrameGrid FGrid;
  mutable int FFrameWidth = 0, FFrameHeight = 0;
  mutable std::vector<TFrameOrigin> FFrames;
  // The only frame is the whole picture (the game's pictures): drawn without area checks.
  mutable bool FWholeFrame = false;
};

class TPictureCollection {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TPictureCollectionItem& Items(int index) { return *FItems.at(index); }
  const TPictureCollectionItem& Items(int index) const { return *FItems.at(index); }
  TPictureCollectionItem& operator[](int index) { return Items(index); }
  TPictureCollectionItem& Add();
  void Clear() { FItems.clear(); }
  // Stored with the list and never read while the program runs.
  std::uint8_t ColorTable[256 * 4] = {};

 private:
  std::vector<std::unique_ptr<TPictureCollectionItem>> FItems;
};

// The image list: pictures by position, their drawable copies built whenever DXDraw sets up
// or restores its surfaces and freed when it shuts down.
class TDXImageList : public TComponent {
 public:
  explicit TDXImageList(TComponent* owner);
  ~TDXImageList() override;
  TDXDraw* DXDraw() const { return FDXDraw; }
  void SetDXDraw(TDXDraw* dxDraw);
  TPictureCollection Items;

 private:
  // Stops listening to the surface; cannot fail.
  void Detach() noexcept;
  TDXDraw* FDXDraw = nullptr;
  int FNotify = 0;
};
