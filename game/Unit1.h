#pragma once
// The main window, the frame loop, the start and end of a game, and the actors. The game talks
// only to the stand-ins of platform/ (the form, the drawing surface, the sprite engine, the
// frame timer, the image list) and to the input component of input/; what those sit on is not
// its business.
#include <cstdint>

#include "platform/Classes.h"
#include "platform/DXClass.h"
#include "platform/DXDraws.h"
#include "platform/DXSprite.h"
#include "platform/Forms.h"

class TQUOREX;

class TForm1 : public TForm {
 public:
  explicit TForm1(TComponent* owner);
  ~TForm1() override;

  // Components, in form order; owned by the form.
  TDXDraw* DXDraw = nullptr;
  TDXSpriteEngine* DXSpriteEngine = nullptr;
  TDXTimer* DXTimer = nullptr;
  TDXImageList* DXImageList = nullptr;
  TQUOREX* QUOREX = nullptr;

  // The frame tick: clear, poll, title or one game step, present.
  void DXTimerTimer(TComponent* sender, std::int32_t lagCount);
  // Seeds the random generator and reads the best level from "Lank.dat".
  void FormCreate(TComponent* sender);
  // Writes the best level to "Lank.dat": the higher of HighScore (with the level of a game
  // that has ended, its boxes still open) and the level the file holds by now.
  void FormClose(TComponent* sender, TCloseAction& action);
  // Hides the pointer and builds a fresh enemy and player at level 1.
  void StartGame();
  // Shows the pointer, leaves the game and reports the result in three boxes.
  void EndGame();
};

// The enemy: counts frames, raises the level every 200 and fires the level's patterns.
class TEnemy : public TImageSprite {
 public:
  explicit TEnemy(TSprite* parent);
  void Advance(std::int32_t lagCount) override;
  // Raises Level and derives the period, half period, ways and spiral settings.
  void NextLevel();
  void RingShot();
  void AimedShot();
  void SpiralShot();

  std::uint16_t FrameCount = 0;
  bool SpiralOn = false;
  bool VariedSpeed = false;
  std::uint16_t SpiralInterval = 0;
  std::uint16_t SpiralStep = 0;
  std::uint16_t SpiralAngle = 0;
  std::uint8_t Period = 0;
  std::uint8_t HalfPeriod = 0;
  std::uint8_t Ways = 0;
};

// A bullet: flies by (VX, VY) subtracted every frame and kills itself beyond the margins.
class TBullet : public TImageSprite {
 public:
  TBullet(double vx, double vy);
  void Advance(std::int32_t lagCount) override;
  double VX = 0.0;
  double VY = 0.0;

 protected:
  // Picks the picture by its image-list position.
  TBullet(double vx, double vy, int imageIndex);
};

// The bullet of the higher levels: the same flight with the second bullet picture.
class TBulletEx : public TBullet {
 public:
  TBulletEx(double vx, double vy);
};

// The player: moves from the merged input, stays in the field, runs the game's hit test.
class TPlayer : public TImageSprite {
 public:
  explicit TPlayer(TSprite* parent);
  void Advance(std::int32_t lagCount) override;
  void HitBy(TSprite* other, bool& stop) override;
  std::int32_t Speed = 0;
};

// The game's rounding of a 32-bit float: halves away from zero.
std::int32_t RoundHalfAway(float x);
// The direction from the player at (x, y) toward (229, 69) as a 256-step angle, less 80: the
// aimed ring starts there. Not yet rounded.
double AimAngle(double playerX, double playerY);
// Cosine and sine of a 256-step angle (only the low 8 bits count).
double AngleCos(std::int32_t angle);
double AngleSin(std::int32_t angle);

extern TForm1* Form1;
extern TEnemy* EnemySprite;
extern TPlayer* PlayerSprite;
extern bool Playing;
extern std::uint8_t Level;
extern std::uint8_t HighScore;
