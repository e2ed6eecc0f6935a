// Drawing the game's pictures through the image list: transparency, exact colours in the
// display's formats, clipping, when copies exist; a sprite's picture placed on its box; the
// program icon.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PictureMaps.h"
#include "platform/DXDraws.h"
#include "platform/DXSprite.h"
#include "platform/Forms.h"
#include "platform/Resources.h"
#include "platform/sdl/Icon.h"
#include "platform/sdl/Surface.h"

namespace {

// Checks how pictures are keyed, converted and drawn, pixel by pixel, against character maps that
// serve as the expected result. Each picture's bytes are loaded into an image list item, the item
// builds a copy in a chosen pixel format, and drawing that copy onto a surface is compared with
// the map. An item draws only between building its copy and dropping it, so the tests call Restore
// first, except where they check its absence. Later tests place pictures on sprites, let an image
// list follow a drawing surface as it goes up and down, and decode the icon from good and spoiled
// bytes.
struct TPicture {
  const char* FileName;
  TRGB Transparent;
  std::vector<std::string> Map;  // "." is the transparent colour
};

// ADD_FAILURE does not stop the test, so an unknown key is reported and black is returned to let
// the comparison go on. "." is not a legend key: callers have to leave it out first.
TRGB LegendColor(char key) {
  switch (key) {
    case 'R':
      return {255, 0, 0};
    case 'O':
      return {255, 255, 255};
    case 'T':
      return {48, 128, 128};
    case 'B':
      return {0, 0, 255};
  }
  ADD_FAILURE() << "no colour for " << key;
  return {0, 0, 0};
}

// The order matters: collections are filled from this array, so index i means the same picture in
// both, and some tests pick entries by number. The transparent colour is set per picture because a
// colour can be ground in one and drawn in another: white is the enemy's ground but the bullet's
// centre.
const TPicture pictures[] = {
    {"Enemy.bmp", {255, 255, 255}, picturemaps::Enemy},
    {"Player.bmp", {0, 0, 0}, picturemaps::Player},
    {"Bullet.bmp", {0, 0, 0}, picturemaps::Bullet},
    {"BulletEx.bmp", {0, 0, 0}, picturemaps::BulletEx},
};

// Loads the picture without building a copy; the item draws nothing until Restore is called with a
// format.
void LoadItem(TPictureCollectionItem& item, const TPicture& picture) {
  item.Name = picture.FileName;
  item.Picture.LoadFromBytes(FindResource(picture.FileName));
  item.TransparentColor = picture.Transparent;
}

// What a colour becomes when stored in the format and read back.
TRGB Stored(const TPixelFormat& format, TRGB c) {
  // The round trip shows what the format loses. In RGB565 a red of 48 is kept in five bits as 48 /
  // 8 = 6, and 6 * 255 / 31 reads back as about 49, so comparing with the raw legend colour would
  // fail.
  SDL_PixelFormat* f = SDL_AllocFormat(SdlPixelFormat(format));
  TRGB out{};
  SDL_GetRGB(SDL_MapRGB(f, c.R, c.G, c.B), f, &out.R, &out.G, &out.B);
  SDL_FreeFormat(f);
  return out;
}

struct TFormatCase {
  TPixelFormat Format;
  const char* Name;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TFormatCase; without it a failing case would be printed as raw bytes.
void PrintTo(const TFormatCase& c, std::ostream* os) {
  *os << c.Name;
}

class PictureDrawTest : public ::testing::TestWithParam<TFormatCase> {
 protected:
  static constexpr int SurfaceWidth = 31, SurfaceHeight = 27;
  // A background colour that none of the pictures contains.
  static constexpr std::uint32_t Background = 0x1234;

  // Items are added in the order of the pictures array but not restored, so each test decides when
  // the copies come into being.
  PictureDrawTest() : Surface(SurfaceWidth, SurfaceHeight, GetParam().Format) {
    for (const TPicture& p : pictures) LoadItem(Items.Add(), p);
  }

  // Draws item `index` at (x, y) on the cleared surface and compares every pixel.
  void ExpectDrawnAt(int index, int x, int y) {
    Surface.Fill(Background);
    // The background is read back, not written out as a colour, because the fill value is a raw
    // pixel whose red, green and blue depend on the format.
    const TRGB bg = Surface.Pixel(0, 0);
    Items[index].Draw(Surface, x, y, 0);
    const TPicture& p = pictures[index];
    int mismatches = 0;
    for (int sy = 0; sy < SurfaceHeight; ++sy)
      for (int sx = 0; sx < SurfaceWidth; ++sx) {
        // Turns a surface position into a picture position. Drawn at x = -5, surface column 0
        // shows picture column 5; a result below 0 or past the map means background.
        const int px = sx - x, py = sy - y;
        TRGB want = bg;
        // The row is checked before it is used as an index, and the sizes are cast to int because
        // a negative position compared with an unsigned size would become a huge number.
        if (py >= 0 && py < static_cast<int>(p.Map.size()) && px >= 0 &&
            px < static_cast<int>(p.Map[py].size()) && p.Map[py][px] != '.')
          want = Stored(GetParam().Format, LegendColor(p.Map[py][px]));
        // The counter rises only when the pixel differs, so one bad drawing reports three pixels
        // at most. The int casts print channels as numbers instead of characters.
        if (!(Surface.Pixel(sx, sy) == want) && ++mismatches <= 3)
          ADD_FAILURE() << p.FileName << " drawn at " << x << "," << y << ": pixel " << sx << ","
                        << sy << " is " << int(Surface.Pixel(sx, sy).R) << ","
                        << int(Surface.Pixel(sx, sy).G) << "," << int(Surface.Pixel(sx, sy).B);
      }
  }

  // Compares with pixel (0, 0), so it fits drawings that stay clear of that corner, as those at
  // (5, 5) do.
  bool Untouched() const {
    const TRGB bg = Surface.Pixel(0, 0);
    for (int y = 0; y < SurfaceHeight; ++y)
      for (int x = 0; x < SurfaceWidth; ++x)
        if (!(Surface.Pixel(x, y) == bg)) return false;
    return true;
  }

  TDirectDrawSurface Surface;
  TPictureCollection Items;
};

TEST_P(PictureDrawTest, DrawsExactPixelsLeavingTheTransparentColourOutClippedAtEveryEdge) {
  for (int i = 0; i < Items.Count(); ++i) Items[i].Restore(GetParam().Format);
  for (int i = 0; i < Items.Count(); ++i) {
    const int w = Items[i].Width(), h = Items[i].Height();
    ExpectDrawnAt(i, 3, 2);                                 // whole
    ExpectDrawnAt(i, -5, -7);                               // top-left corner cut
    // Half the picture hangs over: the 20 wide enemy starts at 31 - 10 = 21, leaving its columns 0
    // to 9 visible.
    ExpectDrawnAt(i, SurfaceWidth - w / 2, 4);              // right edge cut
    ExpectDrawnAt(i, 1, SurfaceHeight - h / 2);             // bottom edge cut
    ExpectDrawnAt(i, SurfaceWidth - 3, SurfaceHeight - 3);  // bottom-right corner
    // The bottom row is cut as well: the enemy goes to (-19, 8), so its column 19 lands on surface
    // column 0 and its row 19 falls on row 27, just outside.
    ExpectDrawnAt(i, -w + 1, SurfaceHeight - h + 1);        // one column left
    ExpectDrawnAt(i, -w, 0);                                // just off the left
    ExpectDrawnAt(i, SurfaceWidth, 0);                      // just off the right
    ExpectDrawnAt(i, 0, -h);                                // just off the top
    ExpectDrawnAt(i, -1000000, 1000000);                    // far away
  }
}

TEST_P(PictureDrawTest, KeyComparesColoursInTheFormatSoEveryDrawnColourStays) {
  // The transparent colour of each entry converts to a value no drawn colour shares.
  for (const TPicture& p : pictures)
    for (const std::string& row : p.Map)
      for (char key : row)
        if (key != '.') {
          // Both sides go through the format because distinct colours can merge there: {4, 2, 4}
          // would become black in RGB565 and vanish with a black key. A picture with such a colour
          // fails here.
          EXPECT_FALSE(Stored(GetParam().Format, LegendColor(key)) ==
                       Stored(GetParam().Format, p.Transparent))
              << p.FileName << " " << key;
        }
}

TEST_P(PictureDrawTest, NothingIsDrawnWithoutACopyOrForAnUnknownFrame) {
  Surface.Fill(Background);
  for (int i = 0; i < Items.Count(); ++i) {
    EXPECT_FALSE(Items[i].HasSurface());
    Items[i].Draw(Surface, 5, 5, 0);  // before the copies are built
  }
  EXPECT_TRUE(Untouched());
  for (int i = 0; i < Items.Count(); ++i) {
    Items[i].Restore(GetParam().Format);
    EXPECT_TRUE(Items[i].HasSurface());
    EXPECT_EQ(Items[i].PatternCount(), 1);
    // With one pattern the only valid frame is 0, so 1 and -1 test both sides of the range while a
    // copy does exist.
    Items[i].Draw(Surface, 5, 5, 1);
    Items[i].Draw(Surface, 5, 5, -1);
  }
  EXPECT_TRUE(Untouched());
  for (int i = 0; i < Items.Count(); ++i) {
    // Finalize drops the copy but the item stays in the list, and drawing it again has to be
    // harmless. The surface is filled once at the start, so a stray pixel from an earlier phase
    // would still show.
    Items[i].Finalize();
    EXPECT_FALSE(Items[i].HasSurface());
    Items[i].Draw(Surface, 5, 5, 0);
  }
  EXPECT_TRUE(Untouched());
}

TEST_P(PictureDrawTest, RebuildingForAnotherFormatDrawsTheSame) {
  const TPixelFormat other =
      GetParam().Format == TPixelFormat::RGB888 ? TPixelFormat::RGB565 : TPixelFormat::RGB888;
  // Building for the other format first means the second Restore has to replace an existing copy,
  // not just fill an empty place.
  for (int i = 0; i < Items.Count(); ++i) Items[i].Restore(other);
  for (int i = 0; i < Items.Count(); ++i) Items[i].Restore(GetParam().Format);
  for (int i = 0; i < Items.Count(); ++i) ExpectDrawnAt(i, 2, 3);
}

// The last argument makes the test names, which GoogleTest requires to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, PictureDrawTest,
                         ::testing::Values(TFormatCase{TPixelFormat::RGB888, "RGB888"},
                                           TFormatCase{TPixelFormat::RGB565, "RGB565"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PictureItem, SizeIsThePictureUnlessPatternsAreSet) {
  TPictureCollectionItem item;
  EXPECT_EQ(item.Width(), 0);
  EXPECT_EQ(item.PatternCount(), 0);
  LoadItem(item, pictures[0]);
  EXPECT_EQ(item.Width(), 20);
  EXPECT_EQ(item.Height(), 20);
  EXPECT_EQ(item.PatternCount(), 1);
  // Width and Height now give the size of one frame, and the count is 20 / 10 = 2 columns times 20
  // / 5 = 4 rows, which is 8.
  item.PatternWidth = 10;
  item.PatternHeight = 5;
  EXPECT_EQ(item.Width(), 10);
  EXPECT_EQ(item.Height(), 5);
  EXPECT_EQ(item.PatternCount(), 8);
}

TEST(PictureItem, FramesFollowPatternSettingsChangedAfterTheCopyWasBuilt) {
  TDirectDrawSurface surface(12, 12, TPixelFormat::RGB888);
  TPictureCollectionItem item;
  LoadItem(item, pictures[2]);  // the bullet: its white centre is the 3 by 3 square at (3, 3)
  item.Restore(TPixelFormat::RGB888);
  surface.Fill(0x1234);
  const TRGB ground = surface.Pixel(0, 0);
  item.Draw(surface, 0, 0, 0);
  EXPECT_EQ(surface.Pixel(4, 4), (TRGB{255, 255, 255}));
  EXPECT_EQ(surface.Pixel(0, 4), (TRGB{0, 0, 255}));
  // Nine 3 by 3 frames now; frame 4 is the centre, frame 9 is none.
  item.PatternWidth = item.PatternHeight = 3;
  surface.Fill(0x1234);
  item.Draw(surface, 5, 5, 9);
  // Frame 4 is 1 * 3 + 1, the middle row and column, so its source begins at (3, 3). There is no
  // Restore after the pattern change: the frames have to follow the new settings on the existing
  // copy.
  item.Draw(surface, 5, 5, 4);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool centre = x >= 5 && x < 8 && y >= 5 && y < 8;
      EXPECT_EQ(surface.Pixel(x, y), centre ? (TRGB{255, 255, 255}) : ground) << x << "," << y;
    }
  // And back to one frame.
  item.PatternWidth = item.PatternHeight = 0;
  surface.Fill(0x1234);
  // With the pattern sizes back at 0 the whole picture is frame 0 again, so frame 4 must leave the
  // ground alone.
  item.Draw(surface, 0, 0, 4);
  EXPECT_EQ(surface.Pixel(4, 4), ground);
  item.Draw(surface, 0, 0, 0);
  EXPECT_EQ(surface.Pixel(4, 4), (TRGB{255, 255, 255}));
}

TEST(PictureItem, SurfaceThatCannotBeMadeRaisesTheSurfaceError) {
  TPictureCollectionItem item;
  LoadItem(item, pictures[2]);
  // A good copy is built first, so that the last check shows a failed Restore leaves no old copy
  // behind.
  item.Restore(TPixelFormat::RGB888);
  try {
    item.Restore(TPixelFormat{});
    ADD_FAILURE() << "no error";
  } catch (const EDirectDrawSurfaceError& e) {
    EXPECT_EQ(e.Message, "サーフェース を作成できません");
  }
  EXPECT_FALSE(item.HasSurface());
}

TEST(PictureItem, MovedItemTakesTheCopyAlong) {
  TDirectDrawSurface surface(12, 12, TPixelFormat::RGB888);
  TPictureCollectionItem item;
  LoadItem(item, pictures[3]);
  item.Restore(TPixelFormat::RGB888);
  TPictureCollectionItem moved(std::move(item));
  EXPECT_TRUE(moved.HasSurface());
  // The copy has one owner: the item moved from must report none, though it remains usable enough
  // to be asked.
  EXPECT_FALSE(item.HasSurface());
  surface.Fill(0x1234);
  moved.Draw(surface, 0, 0, 0);
  EXPECT_EQ(surface.Pixel(4, 4), (TRGB{0, 0, 255}));
}

// --- pictures on sprites --------------------------------------------------------------------

TEST(ImageSprite, PictureIsCentredOnTheBoxWithTheQuotientTowardZero) {
  TDirectDrawSurface surface(480, 584, TPixelFormat::RGB888);
  TPictureCollection items;
  for (const TPicture& p : pictures) LoadItem(items.Add(), p);
  for (int i = 0; i < items.Count(); ++i) items[i].Restore(TPixelFormat::RGB888);
  TSpriteEngine engine;
  engine.Surface = &surface;
  engine.SurfaceRect = TRect{0, 0, 480, 584};

  struct Case {
    int Item, Box;
    double X, Y;
    int Left, Top;  // where the picture's top-left pixel lands
  };
  // Left and Top are the truncated position plus (Box - picture size) / 2, where C++ division
  // drops the fraction toward zero. For the bullet, 100.7 becomes 100 and (3 - 9) / 2 is -3,
  // giving 97; rounding the position would give 98.
  const Case cases[] = {
      {0, 3, 230, 70, 222, 62},     // the enemy: (3 - 20) / 2 = -8, not -9
      {1, 5, 230, 500, 226, 496},   // the player: -4
      {2, 3, 100.7, 40.2, 97, 37},  // a bullet: -3
      {3, 3, -0.5, 10, -3, 7},      // box left 0 for a position of -0.5
  };
  for (const Case& c : cases) {
    auto* sprite = new TImageSprite(&engine);
    sprite->Image = &items[c.Item];
    sprite->Width = sprite->Height = c.Box;
    sprite->X = c.X;
    sprite->Y = c.Y;
    surface.Fill(0x1234);
    const TRGB bg = surface.Pixel(0, 0);
    engine.Draw();
    // The middle row is drawn edge to edge and the middle column top to bottom in every
    // picture, so the picture's edges are where those end.
    const TPicture& p = pictures[c.Item];
    const int w = static_cast<int>(p.Map[0].size()), h = static_cast<int>(p.Map.size());
    const int midY = c.Top + h / 2, midX = c.Left + w / 2;
    // The legend colour is compared directly because RGB888 keeps all eight bits of a channel. The
    // pixel one further on must be background, which pins the edge exactly.
    EXPECT_EQ(surface.Pixel(c.Left + w - 1, midY), LegendColor(p.Map[h / 2][w - 1])) << c.Item;
    EXPECT_EQ(surface.Pixel(c.Left + w, midY), bg) << c.Item;
    EXPECT_EQ(surface.Pixel(midX, c.Top + h - 1), LegendColor(p.Map[h - 1][w / 2])) << c.Item;
    EXPECT_EQ(surface.Pixel(midX, c.Top + h), bg) << c.Item;
    // A picture hanging over the left side, as in the last case with Left = -3, has no left edge
    // on the surface to look at.
    if (c.Left > 0) {
      EXPECT_EQ(surface.Pixel(c.Left, midY), LegendColor(p.Map[h / 2][0])) << c.Item;
      EXPECT_EQ(surface.Pixel(c.Left - 1, midY), bg) << c.Item;
    }
    if (c.Top > 0) {
      EXPECT_EQ(surface.Pixel(midX, c.Top), LegendColor(p.Map[0][w / 2])) << c.Item;
      EXPECT_EQ(surface.Pixel(midX, c.Top - 1), bg) << c.Item;
    }
    // Done after the checks and before the next case puts its own sprite on the same engine.
    sprite->Kill();
    engine.Dead();
  }
}

// --- the image list on a real drawing surface ------------------------------------------------

class ImageListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App = std::make_unique<TApplication>();
    App->Initialize();
    Form = new TForm(App.get());
    App->SetMainForm(Form);
    // The drawing surface and the list are created with the form as owner, and the form with the
    // application. The list is not attached here, since the tests differ in when they do that.
    DXDraw = new TDXDraw(Form);
    List = new TDXImageList(Form);
    for (const TPicture& p : pictures) LoadItem(List->Items.Add(), p);
  }
  // Releasing the application takes the owned objects with it, so the raw pointers below are not
  // deleted here.
  void TearDown() override { App.reset(); }
  // AllCopies(false) means that no item has a copy; it is not the opposite of AllCopies(true). If
  // only some items have one, both return false.
  bool AllCopies(bool present) const {
    for (int i = 0; i < List->Items.Count(); ++i)
      if (List->Items.Items(i).HasSurface() != present) return false;
    return true;
  }

  std::unique_ptr<TApplication> App;
  TForm* Form = nullptr;
  TDXDraw* DXDraw = nullptr;
  TDXImageList* List = nullptr;
};

TEST_F(ImageListTest, CopiesFollowTheDrawingSurface) {
  List->SetDXDraw(DXDraw);
  // Attaching to a surface that is not set up yet builds nothing; the copies wait for its
  // notification.
  EXPECT_TRUE(AllCopies(false));
  Form->Show();  // the first showing sets the surface up
  ASSERT_TRUE(DXDraw->Initialized());
  EXPECT_TRUE(AllCopies(true));

  // The enemy on the back surface, in whatever format the window uses.
  TDirectDrawSurface& back = *DXDraw->Surface();
  // Black ground lets the check of the corner tell a skipped white pixel from a drawn one.
  back.Fill(0);
  List->Items[0].Draw(back, 222, 62, 0);
  // Red can be compared without the Stored conversion because channels of 0 and 255 survive a
  // format with fewer bits.
  EXPECT_EQ(back.Pixel(222 + 10, 62 + 10), (TRGB{255, 0, 0}));
  EXPECT_EQ(back.Pixel(222, 62), (TRGB{0, 0, 0}));  // the white corner left out

  DXDraw->Restore();
  EXPECT_TRUE(AllCopies(true));
  DXDraw->Finalize();
  EXPECT_TRUE(AllCopies(false));
  DXDraw->Initialize();
  EXPECT_TRUE(AllCopies(true));
}

TEST_F(ImageListTest, AttachingToASurfaceThatIsUpBuildsTheCopies) {
  Form->Show();
  ASSERT_TRUE(DXDraw->Initialized());
  // The surface is up, but the list is not attached to it yet, so there is nothing to build for.
  // The attaching itself has to do the work, as the set-up notification has already gone by.
  EXPECT_TRUE(AllCopies(false));
  List->SetDXDraw(DXDraw);
  EXPECT_TRUE(AllCopies(true));
}

TEST_F(ImageListTest, DetachedOrDestroyedListHearsNothing) {
  List->SetDXDraw(DXDraw);
  List->SetDXDraw(nullptr);
  Form->Show();
  EXPECT_TRUE(AllCopies(false));
  // A destroyed list must be forgotten by the surface it was attached to.
  List->SetDXDraw(DXDraw);
  // The list is deleted ahead of its owner, and the pointer is cleared because it would dangle.
  delete List;
  List = nullptr;
  // These calls notify whoever is still registered. There is nothing to compare afterwards: the
  // test passes if neither call reaches the deleted list.
  DXDraw->Restore();
  DXDraw->Finalize();
}

// --- the icon -------------------------------------------------------------------------------

TEST(Icon, LetteringIs154OpaquePixelsOnATransparentGround) {
  const TSdlSurfacePtr icon = CreateIconSurface(FindResource("Zelvrand.ico"));
  // ASSERT ends the test here, because the next lines dereference the surface.
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->w, 32);
  EXPECT_EQ(icon->h, 32);
  EXPECT_EQ(icon->format->format, SDL_PIXELFORMAT_ARGB8888);
  int opaque = 0, other = 0;
  // Starting values outside the image: if no lettering pixel is found, top stays 32 and bottom -1,
  // and the last check fails too.
  int top = 32, bottom = -1;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The pitch is in bytes and may include padding, so the row is found with byte arithmetic
      // before the cast to 32-bit pixels.
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          static_cast<const std::uint8_t*>(icon->pixels) + y * icon->pitch);
      std::uint8_t r, g, b, a;
      SDL_GetRGBA(row[x], icon->format, &r, &g, &b, &a);
      if (a == 255 && r == 221 && g == 40 && b == 0) {
        ++opaque;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      } else if (a != 0) {
        // A half transparent pixel or an opaque one of another colour lands here, so a count of 0
        // means the image has just the two kinds of pixel.
        ++other;
      }
    }
  EXPECT_EQ(opaque, 154);
  EXPECT_EQ(other, 0);
  EXPECT_LT(top, bottom);
}

TEST(Icon, MaskAgreesWithTheAlpha) {
  const auto ico = FindResource("Zelvrand.ico");
  // The layout is 6 bytes of directory header and a 16 byte entry, a 40 byte bitmap header, 32 *
  // 32 colours of 4 bytes, and a mask of one bit per pixel, 4 bytes a row: 4286 in all. The fixed
  // offsets below rest on this.
  ASSERT_EQ(ico.size(), 22u + 40 + 32 * 32 * 4 + 32 * 4);
  const std::uint8_t* colors = ico.data() + 22 + 40;
  const std::uint8_t* mask = colors + 32 * 32 * 4;
  for (int row = 0; row < 32; ++row)
    for (int x = 0; x < 32; ++x) {
      // The highest bit is the leftmost pixel: x = 10 is byte 1, bit 7 - 2 = 5. Colours and mask
      // store their rows in the same order, so one row number serves both without flipping.
      const bool transparentBit = (mask[row * 4 + x / 8] >> (7 - x % 8)) & 1;
      const bool opaque = colors[(row * 32 + x) * 4 + 3] == 255;
      // A set mask bit means transparent, so for each pixel the two flags must differ.
      EXPECT_NE(transparentBit, opaque) << x << "," << row;
    }
}

TEST(Icon, BadBytesGiveNoSurface) {
  const auto good = FindResource("Zelvrand.ico");
  const std::vector<std::uint8_t> file(good.begin(), good.end());
  // Works on a fresh copy, so each case has exactly one wrong byte and the others stay good.
  auto spoiled = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> b = file;
    b[at] = value;
    return b;
  };
  // The cut of 129 bytes removes the 128 byte mask and one colour byte. An offset of 0xF0 is 240,
  // inside the file, but the 4264 image bytes from there would end at 4504, beyond 4286. The
  // height in the bitmap header covers colours and mask together, 64 for 32 rows, so 63 cannot be
  // halved.
  const std::vector<std::vector<std::uint8_t>> cases = {
      {},
      std::vector<std::uint8_t>(file.begin(), file.begin() + 21),   // directory cut
      std::vector<std::uint8_t>(file.begin(), file.begin() + 100),  // image cut
      std::vector<std::uint8_t>(file.begin(), file.end() - 129),    // colour rows cut
      spoiled(2, 2),                                                // a cursor, not an icon
      spoiled(18, 0xF0),                                            // image offset past the end
      spoiled(22 + 14, 24),                                         // 24 bits per pixel
      spoiled(22 + 8, 63),                                          // odd doubled height
      spoiled(22 + 16, 1),                                          // compressed
      spoiled(22 + 0, 108),                                         // other header size
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(CreateIconSurface(cases[i]), nullptr) << "case " << i;
  }
}

}  // namespace
