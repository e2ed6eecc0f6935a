#include "game/Unit1.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "game/Unit1Classes.h"
#include "input/Quorex.h"
#include "platform/SysUtils.h"

TForm1* Form1 = nullptr;
TEnemy* EnemySprite = nullptr;
TPlayer* PlayerSprite = nullptr;
bool Playing = false;
std::uint8_t Level = 0;
std::uint8_t HighScore = 0;

TForm1::TForm1(TComponent* owner) : TForm(owner) {
  // The window's settings, its components in order and the handlers all come from the
  // stored form; the components' after-load steps have run once this returns.
  ReadFormResource(*this, Form1Class(), "Unit1.form");
}

TForm1::~TForm1() = default;

void TForm1::FormCreate(TComponent*) {
  // Seeded before the file is touched, so that a missing file still leaves it seeded.
  Randomize();
  // Freed on every path; an error goes on to the application's error box.
  const auto list = std::make_unique<TStringList>();
  list->LoadFromFile("Lank.dat");
  HighScore = static_cast<std::uint8_t>(StrToIntDef(list->Get(0), 1) & 0xFF);
}

namespace {

// The best level "Lank.dat" holds now, read as the start-up reads it; none for a file that is
// missing, empty or not a regular file, or that cannot be read.
std::optional<std::uint8_t> BestLevelOnDisk() {
  try {
    const auto list = std::make_unique<TStringList>();
    list->LoadFromFile("Lank.dat");
    return static_cast<std::uint8_t>(StrToIntDef(list->Get(0), 1) & 0xFF);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

}  // namespace

void TForm1::FormClose(TComponent*, TCloseAction&) {
  // A game that has just ended counts from its hit: a save made while its result boxes are
  // open (the program ended under them) keeps a record it beat. Once the boxes are closed
  // HighScore holds it already; a game still running counts for nothing.
  std::uint8_t best = Playing ? HighScore : std::max(HighScore, Level);
  // The file may hold more by now: another copy of the game closed, a backup was put back, or
  // the file could not be read at start-up. A save never lowers it, and the higher level is
  // the best before the next game.
  if (const auto onDisk = BestLevelOnDisk(); onDisk && *onDisk > best) {
    best = *onDisk;
    HighScore = best;
  }
  const auto list = std::make_unique<TStringList>();
  list->Add("");
  list->Put(0, IntToStr(best));
  // A failed save raises, which keeps the window open; a later close tries again.
  list->SaveToFile("Lank.dat");
}

void TForm1::DXTimerTimer(TComponent*, std::int32_t lagCount) {
  TDirectDrawSurface* surface = DXDraw->Surface();
  if (surface != nullptr) surface->Fill(0);
  QUOREX->Poll({2, 0});
  if (Playing) {
    DXSpriteEngine->Move(lagCount);
    DXSpriteEngine->Dead();
    DXSpriteEngine->Draw();
  } else {
    // The ticks that run while a box is open (EndGame's results, with the outer tick still in
    // its move pass) show the title and start nothing: a game started there would replace the
    // sprites the outer tick is still working on.
    Playing = QUOREX->ButtonDown(0) && !Application->ModalOpen();
    if (Playing) StartGame();
    // The tick that starts a game still shows the title; the sprites come with the next one.
    if (surface != nullptr) {
      TDirectDrawSurfaceCanvas& canvas = surface->Canvas();
      canvas.Font.Size = 30;
      canvas.TextOut(200, 300, "Zelvrand");
      canvas.Release();
    }
  }
  DXDraw->Flip();
}

void TForm1::StartGame() {
  DXDraw->SetCursor(TCursor::crNone);
  Level = 0;
  EnemySprite = new TEnemy(&DXSpriteEngine->Engine());
  PlayerSprite = new TPlayer(&DXSpriteEngine->Engine());
  EnemySprite->NextLevel();
}

void TForm1::EndGame() {
  DXDraw->SetCursor(TCursor::crDefault);
  Playing = false;
  ShowMessage("Result:" + std::to_string(Level));
  ShowMessage("HighScore:" + std::to_string(HighScore));
  if (HighScore < Level) {
    ShowMessage("New Record!");
    HighScore = Level;
  }
}
