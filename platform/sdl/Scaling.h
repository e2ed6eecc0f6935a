#pragma once
// Showing the 480 by 584 frame larger on the desktop: by whole factors only, every pixel of the
// frame k by k identical pixels of the screen, so that the frame itself never changes.
#include <optional>
#include <string_view>

struct SDL_Surface;
struct SDL_Rect;

// The desktop's own scale, where it states one: GDK_SCALE (a whole number, the value given) when
// set, else the X resources' Xft.dpi over the form's 96 dpi; nothing when neither says.
std::optional<double> DesktopScaleSetting(const char* gdkScale, std::string_view xResources);

// The whole factor for a desktop scale: the largest not above scale + 1/4, at least 1 (1.5 is
// 1, 1.75 is 2).
int WholeFactor(double scale);

// The largest factor up to `factor` at which a width by height window fits an area of
// areaWidth by areaHeight; at least 1.
int FittingFactor(int factor, int width, int height, int areaWidth, int areaHeight);

// Where a width by height frame goes in an output of outWidth by outHeight: enlarged by the
// largest whole factor that fits (at least 1) and centred; an output smaller than the frame
// shows its top-left part.
struct TPlacement {
  int Factor = 1;
  int X = 0, Y = 0;
  bool Covers = true;  // the frame fills the whole output
};
TPlacement PlaceFrame(int width, int height, int outWidth, int outHeight);

// Copies `area` of `source` into `target` at (x, y) + area's corner times `factor`, each pixel
// factor by factor times: SDL's own conversion where the two formats differ, the area already
// inside the target. False when SDL refuses.
bool CopyEnlarged(SDL_Surface* source, const SDL_Rect& area, SDL_Surface* target, int factor,
                  int x, int y);
// Whether `target` already holds what CopyEnlarged would put there, byte for byte (both in one
// pixel format, the enlarged area inside the target); false when it does not or cannot tell.
bool ShowsEnlarged(const SDL_Surface* source, const SDL_Rect& area, const SDL_Surface* target,
                   int factor, int x, int y);
