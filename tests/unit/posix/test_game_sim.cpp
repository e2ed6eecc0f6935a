// Whole games through zelvrand-sim: traces checked against what the rules of the game say,
// reproducibility, the frames it writes, and its refusals of bad arguments and scripts.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileText.h"
#include "SimHarness.h"
#include "SimScript.h"
#include "WorkingFolder.h"
#include "platform/DirectInput.h"

namespace fs = std::filesystem;

namespace {

// What one simulator run left behind. ExitCode stays -1 when the shell did not exit normally, a
// value none of the tests expects; Lines is Out split at the newlines, for the helpers that search
// the trace.
struct TRun {
  int ExitCode = -1;
  std::string Out, Err;
  std::vector<std::string> Lines;
};

// Each test runs the simulator in a fresh working folder (no "Lank.dat": best level 0).
class Sim : public ::testing::Test {
 protected:
  void SetUp() override {
    // Passing false keeps this process in its own folder: Run changes into the new one inside the
    // shell command, and tests that play a game in this process enter it themselves.
    FWork = std::make_unique<TWorkingFolder>("zelvrand-sim", false);
    FFolder = FWork->Path();
  }
  void TearDown() override { FWork.reset(); }

  fs::path WriteScript(const std::string& name, const std::string& text) {
    const fs::path path = FFolder / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // With a time limit (seconds) the run is ended there, and its exit code is then 124.
  // `program` is the command that starts the simulator. The trace goes to out.txt unless
  // `output` sends it elsewhere.
  TRun Run(const std::string& arguments, int timeLimit = 0,
           const std::string& program = "'" ZELVRAND_BINARY_DIR "/zelvrand-sim'",
           const std::string& output = ">out.txt") {
    const std::string limit =
        timeLimit > 0 ? "timeout -s KILL " + std::to_string(timeLimit) + " " : "";
    // The shell enters the folder first, so relative script, frame and output names all land
    // there. Both redirections belong to the simulator's command, which lets `output` close
    // standard output or point it at a device while errors still reach err.txt.
    const std::string command = "cd '" + FFolder.string() + "' && " + limit + program + " " +
                                arguments + " " + output + " 2>err.txt";
    const int status = std::system(command.c_str());
    TRun run;
    // std::system gives a wait status, not an exit code; WEXITSTATUS has a meaning only once
    // WIFEXITED holds.
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // When `output` sent the trace elsewhere and no earlier run left an out.txt, ReadFile gives
    // "", so Out and Lines are simply empty.
    run.Out = ReadFile(FFolder / "out.txt");
    run.Err = ReadFile(FFolder / "err.txt");
    std::istringstream lines(run.Out);
    for (std::string line; std::getline(lines, line);) run.Lines.push_back(line);
    return run;
  }

  // A game in this process starts from the globals of a fresh program, and leaves them so.
  static void FreshProgramState() {
    // These globals belong to the whole process, so a game played by one test would otherwise show
    // through in the next. The sprite pointers are cleared, not deleted: the sprites are not this
    // function's to free.
    Playing = false;
    Level = 0;
    HighScore = 0;
    EnemySprite = nullptr;
    PlayerSprite = nullptr;
  }

  std::unique_ptr<TWorkingFolder> FWork;
  fs::path FFolder;
};

// The text after "\"name\":" up to the next ',' or '}' or ']'.
std::optional<std::string> Field(const std::string& line, const std::string& name) {
  // The quotes and colon are part of the key, so a name that is the tail of a longer one is not
  // mistaken for it. From {"tick":400,"playing":true} the name "playing" gives "true". A list is
  // cut at its first comma: "player":[230,500] would give "[230", which is why the player's place
  // is compared as text instead.
  const std::string key = "\"" + name + "\":";
  const std::size_t at = line.find(key);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t start = at + key.size();
  const std::size_t end = line.find_first_of(",}]", start);
  return line.substr(start, end - start);
}

long long IntField(const std::string& line, const std::string& name) {
  const auto text = Field(line, name);
  // -1 stands for a missing field. A field that is there but does not start with a number, such as
  // "true", makes std::stoll throw, which fails the test.
  return text ? std::stoll(*text) : -1;
}

// The state line of each tick, by tick number.
std::vector<std::string> TickLines(const TRun& run) {
  // An empty element takes index 0, so that ticks[T] is the state line of tick T and a run of 200
  // ticks gives 201 elements. The index comes from the order of the lines, not from their "tick"
  // field. Message and dump lines are passed over because they lack "playing".
  std::vector<std::string> ticks(1);
  for (const std::string& line : run.Lines) {
    if (line.find("\"playing\":") != std::string::npos) ticks.push_back(line);
  }
  return ticks;
}

struct TDumpedBullet {
  int Class;
  double X, Y, VX, VY;
};

// The bullets of the dump line of `tick`.
std::vector<TDumpedBullet> Dump(const TRun& run, int tick) {
  // The tick is followed by its comma, so tick 3 does not match the line of tick 30, and "bullets"
  // comes straight after it, where a state line has "playing".
  const std::string head = "{\"tick\":" + std::to_string(tick) + ",\"bullets\":[";
  for (const std::string& line : run.Lines) {
    if (line.rfind(head, 0) != 0) continue;
    std::vector<TDumpedBullet> bullets;
    std::size_t at = head.size();
    // Each bullet is a list of its own, [class,x,y,vx,vy]. `at` moves from one opening bracket to
    // the next and the loop ends at the outer closing bracket, so an empty dump gives an empty
    // vector and no failure.
    while (at < line.size() && line[at] == '[') {
      const std::size_t end = line.find(']', at);
      std::istringstream item(line.substr(at + 1, end - at - 1));
      std::array<double, 5> values{};
      for (double& value : values) {
        std::string text;
        std::getline(item, text, ',');
        value = std::strtod(text.c_str(), nullptr);
      }
      bullets.push_back({static_cast<int>(values[0]), values[1], values[2], values[3], values[4]});
      at = end + 1;
      if (at < line.size() && line[at] == ',') ++at;
    }
    return bullets;
  }
  // A missing dump is recorded as a failure here, since the empty vector returned next looks the
  // same as a tick without bullets.
  ADD_FAILURE() << "no dump of tick " << tick;
  return {};
}

std::vector<std::string> Messages(const TRun& run) {
  std::vector<std::string> messages;
  for (const std::string& line : run.Lines) {
    if (line.find("\"message\":") != std::string::npos) messages.push_back(line);
  }
  return messages;
}

// A bullet that took exactly one step since it was fired at the enemy's position.
bool JustFired(const TDumpedBullet& b) {
  // Dumped positions are measured from the enemy, and a step takes the velocity away: a bullet
  // with velocity (2, 0) stands at (-2, 0) after one step and at (-4, 0) after two. The comparison
  // is exact, so the trace must carry its numbers in full precision; a rounded digit would make
  // new bullets look old.
  return b.X == -b.VX && b.Y == -b.VY;
}

TEST_F(Sim, LevelOneFiresOnItsFrames) {
  // Tick 1 starts the game; tick T then shows frame T - 1.
  const std::set<int> rings{1, 40, 79, 118, 157, 196};
  // Both patterns repeat every 39 frames, the aimed shots 20 frames behind the rings: 1, 40, 79
  // against 21, 60, 99. The next ones, frames 235 and 216, lie beyond the 199 frames looked at.
  const std::set<int> aimed{21, 60, 99, 138, 177};
  std::string dumps;
  for (int frame = 1; frame < 200; ++frame) {
    if (!dumps.empty()) dumps += ',';
    dumps += std::to_string(frame + 1);
  }
  const TRun run = Run("--seed 7 --ticks 200 --input '" +
                       WriteScript("start.txt", "1 space\n").string() + "' --dump " + dumps);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const std::vector<std::string> ticks = TickLines(run);
  ASSERT_EQ(ticks.size(), 201u);
  for (int frame = 1; frame < 200; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    // The state after frame N is on tick N + 1, so ticks[frame] is the line of the tick before and
    // serves below as the earlier count.
    const std::string& line = ticks[frame + 1];
    ASSERT_EQ(IntField(line, "framecount"), frame) << line;
    ASSERT_EQ(IntField(line, "level"), 1);
    // New bullets are the enemy's newest children, one step from its position.
    const std::vector<TDumpedBullet> bullets = Dump(run, frame + 1);
    // Counted from the end of the list backwards, up to the first bullet that has moved more than
    // one step.
    std::size_t fresh = 0;
    while (fresh < bullets.size() && JustFired(bullets[bullets.size() - 1 - fresh])) ++fresh;
    // A ring has level + 5 ways and one bullet more than ways, so level 1 fires 6 + 1 = 7; an
    // aimed shot fires 8.
    const std::size_t expected = rings.count(frame) ? 7 : aimed.count(frame) ? 8 : 0;
    EXPECT_EQ(fresh, expected);
    for (std::size_t i = 0; i < fresh; ++i) {
      const TDumpedBullet& b = bullets[bullets.size() - 1 - i];
      EXPECT_EQ(b.Class, 0);
      EXPECT_NEAR(std::hypot(b.VX, b.VY), 2.0, 1e-12) << "speed 10 below level 11";
    }
    // Until the first bullets reach a margin, the live count only grows by what is fired.
    if (frame <= 80) {
      // By frame 80 the bullets of frame 1 have gone 80 steps of 2, that is 160 from the enemy.
      // Later, bullets that leave lower the count, and the difference no longer equals what was
      // fired.
      EXPECT_EQ(IntField(line, "bullets") - IntField(ticks[frame], "bullets"),
                static_cast<long long>(expected));
    }
  }
}

TEST_F(Sim, TheFirstSpiralBulletOfLevelElevenHasAngleSeventeen) {
  const TRun run = Run("--seed 3 --ticks 3 --level 11 --dump 2,3 --input '" +
                       WriteScript("start.txt", "1 space\n").string() + "'");
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  ASSERT_EQ(Dump(run, 2).size(), 17u);  // the ring of frame 1: 16 ways
  const std::vector<TDumpedBullet> bullets = Dump(run, 3);
  ASSERT_EQ(bullets.size(), 18u);
  // New bullets are appended, so the one fired on frame 2 comes last, after the 17 of the ring.
  const TDumpedBullet& spiral = bullets.back();
  // An angle counts 256 steps to the full turn: 17 steps are about 0.417 radians, or 23.9 degrees,
  // giving a velocity near (1.83, 0.81) at speed 2.
  const double turn = 2 * std::numbers::pi * 17 / 256;
  EXPECT_NEAR(spiral.VX, 2 * std::cos(turn), 1e-12);
  EXPECT_NEAR(spiral.VY, 2 * std::sin(turn), 1e-12);
  EXPECT_TRUE(JustFired(spiral));
}

TEST_F(Sim, BulletsChangeClassAtLevelTwenty) {
  const std::string start = WriteScript("start.txt", "1 space\n").string();
  // The two levels on either side of the change. Tick 3 shows frame 2, with 19 + 5 + 1 ring
  // bullets and one spiral bullet, 26 in all, against 27 at level 20; every one of them must have
  // the class of its level.
  for (int level : {19, 20}) {
    const TRun run =
        Run("--seed 5 --ticks 3 --dump 3 --level " + std::to_string(level) + " --input " + start);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<TDumpedBullet> bullets = Dump(run, 3);
    ASSERT_EQ(bullets.size(), static_cast<std::size_t>(level + 5 + 1 + 1));  // ring + spiral
    for (const TDumpedBullet& b : bullets) EXPECT_EQ(b.Class, level >= 20 ? 1 : 0);
  }
}

TEST_F(Sim, ThePlayerFollowsTheScript) {
  const TRun run = Run("--ticks 20 --input '" +
                       WriteScript("moves.txt",
                                   "# start, then ten frames left, five slowly left, two down\n"
                                   "1 space\n2-11 left\n12-16 left x\n17-18 down\n")
                           .string() +
                       "'");
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const std::vector<std::string> ticks = TickLines(run);
  // From (230, 500), ten frames left at 3 pixels reach 200, five with x held at 1 pixel reach 195,
  // and two frames down at 3 reach 506. Tick 20 has no key in the script and shows that the player
  // then stays put.
  EXPECT_NE(ticks[1].find("\"player\":[230,500]"), std::string::npos) << ticks[1];
  EXPECT_NE(ticks[11].find("\"player\":[200,500]"), std::string::npos) << ticks[11];
  EXPECT_NE(ticks[16].find("\"player\":[195,500]"), std::string::npos) << ticks[16];
  EXPECT_NE(ticks[18].find("\"player\":[195,506]"), std::string::npos) << ticks[18];
  EXPECT_NE(ticks[20].find("\"player\":[195,506]"), std::string::npos) << ticks[20];
}

TEST_F(Sim, AGameEndsWithItsBoxesAndTheNextStartsAtTheChosenLevel) {
  const std::string script = WriteScript("play.txt", "1 space\n400 space\n").string();
  const TRun run = Run("--seed 11 --ticks 401 --level 250 --input '" + script + "'");
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const std::vector<std::string> messages = Messages(run);
  // The first box is the one for the missing "Lank.dat", while the window is created.
  ASSERT_EQ(messages.size(), 4u) << run.Out.substr(0, 2000);
  EXPECT_EQ(messages[0], "{\"tick\":0,\"message\":\"ファイル Lank.dat は開けません.\"}");
  const long long endTick = IntField(messages[1], "tick");
  // The prefix 25 accepts any result from 250 to 259, since the level at which the player is hit
  // depends on the play; the exact level is read out below and compared with the state line.
  EXPECT_NE(messages[1].find("\"message\":\"Result:25"), std::string::npos) << messages[1];
  EXPECT_EQ(messages[2], "{\"tick\":" + std::to_string(endTick) + ",\"message\":\"HighScore:0\"}");
  EXPECT_EQ(messages[3], "{\"tick\":" + std::to_string(endTick) + ",\"message\":\"New Record!\"}");
  // 7 is the length of "Result:", so `result` points at the first digit and the level runs up to
  // the closing quote.
  const std::size_t result = messages[1].find("Result:") + 7;
  const std::string level = messages[1].substr(result, messages[1].find('"', result) - result);
  const std::vector<std::string> ticks = TickLines(run);
  EXPECT_EQ(ticks[endTick], "{\"tick\":" + std::to_string(endTick) +
                                ",\"playing\":false,\"level\":" + level + ",\"bullets\":0}");
  EXPECT_EQ(IntField(ticks[endTick + 1], "bullets"), 0);
  EXPECT_EQ(ticks[400],
            "{\"tick\":400,\"playing\":true,\"level\":250,\"framecount\":0,"
            "\"player\":[230,500],\"bullets\":0}");
  // Tick 401 is frame 1 of the second game. Level 250 gives 250 + 5 = 255 ways and so 256 bullets,
  // which also shows that none is left over from the first game.
  EXPECT_EQ(IntField(ticks[401], "bullets"), 256);  // the full ring of 255 ways
}

TEST_F(Sim, AnInvulnerablePlayerPlaysOn) {
  const std::string script = WriteScript("start.txt", "1 space\n").string();
  // The control run: it shows that this seed does get the player hit, without which the quiet run
  // of the spared player would prove nothing.
  const TRun hit = Run("--seed 9 --ticks 600 --level 250 --input " + script);
  const TRun spared = Run("--seed 9 --ticks 600 --level 250 --invulnerable --input " + script);
  ASSERT_EQ(hit.ExitCode, 0) << hit.Err;
  ASSERT_EQ(spared.ExitCode, 0) << spared.Err;
  EXPECT_EQ(Messages(hit).size(), 4u);
  EXPECT_EQ(Messages(spared).size(), 1u);  // only the missing "Lank.dat" at start-up
  const std::vector<std::string> ticks = TickLines(spared);
  EXPECT_EQ(Field(ticks[600], "playing"), "true");
  EXPECT_EQ(IntField(ticks[600], "level"), 252);
  EXPECT_GT(IntField(ticks[600], "bullets"), 0);
  long long most = 0;
  for (std::size_t t = 1; t < ticks.size(); ++t)
    most = std::max(most, IntField(ticks[t], "bullets"));
  // One ring at level 250 is 256 bullets, so a higher peak means that bullets of several volleys
  // were alive together.
  EXPECT_GT(most, 256);
}

TEST_F(Sim, TheSameSeedAndInputGiveTheSameTrace) {
  const std::string script =
      WriteScript("play.txt", "1 space\n5-80 left\n40-120 up x\n100-300 numpad3\n").string();
  const std::string arguments = "--ticks 400 --level 30 --dump 50,150,399 --input " + script;
  const TRun first = Run("--seed 1234 " + arguments);
  const TRun second = Run("--seed 1234 " + arguments);
  // A different seed must change the trace; otherwise equal traces could just mean that the seed
  // has no effect.
  const TRun other = Run("--seed 1235 " + arguments);
  ASSERT_EQ(first.ExitCode, 0) << first.Err;
  EXPECT_GT(first.Lines.size(), 400u);
  EXPECT_EQ(first.Out, second.Out);
  EXPECT_NE(first.Out, other.Out);
}

TEST_F(Sim, WritesTheBackSurfaceAsPresented) {
  const std::string script = WriteScript("start.txt", "1 space\n10-20 right\n").string();
  const TRun run =
      Run("--seed 77 --ticks 30 --input " + script + " --frame 1:title.bmp --frame 30:play.bmp");
  ASSERT_EQ(run.ExitCode, 0) << run.Err;

  // The same game in this process, compared pixel for pixel.
  const fs::path previous = fs::current_path();
  // The game looks for "Lank.dat" in the working folder, so this one has to play in the
  // simulator's folder, as the run it is compared with did.
  fs::current_path(FFolder);
  FreshProgramState();
  {
    sim::THeadlessGame game(sim::TGameOptions{77, 0, false});
    for (int tick = 1; tick <= 30; ++tick) {
      // These keys repeat the script by hand: space on tick 1, right from 10 to 20. Seed, script
      // and this loop must be changed together or the pictures part.
      std::vector<std::uint8_t> keys;
      if (tick == 1) keys.push_back(DIK_SPACE);
      if (tick >= 10 && tick <= 20) keys.push_back(DIK_RIGHT);
      game.HoldKeys(keys);
      game.Tick();
      if (tick != 1 && tick != 30) continue;
      const std::string bmp = ReadFile(FFolder / (tick == 1 ? "title.bmp" : "play.bmp"));
      // 54 bytes are the two headers of a plain BMP, 14 + 40. Checked first because the fields
      // below are read at fixed offsets.
      ASSERT_GE(bmp.size(), 54u);
      auto u16 = [&](std::size_t at) {
        // char may be signed, so each byte goes through uint8_t before it is widened; a byte of
        // 0xE0 would otherwise become negative and fill the upper bits. The low byte comes first:
        // E0 01 is 224 + 256 = 480.
        return static_cast<std::uint8_t>(bmp[at]) | static_cast<std::uint8_t>(bmp[at + 1]) << 8;
      };
      auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
      };
      ASSERT_EQ(bmp.substr(0, 2), "BM");
      ASSERT_EQ(u32(18), 480u);
      ASSERT_EQ(u32(22), 584u);
      ASSERT_EQ(u16(28), 24);
      ASSERT_EQ(u32(30), 0u) << "uncompressed";
      const std::size_t offset = u32(10);
      // BMP rows are padded to a multiple of 4 bytes; 480 * 3 = 1440 needs no padding, so the size
      // check below can be exact. Another width would need the padding added here.
      const std::size_t stride = 480 * 3;  // a multiple of 4 already
      ASSERT_EQ(bmp.size(), offset + stride * 584);
      const TDirectDrawSurface& surface = game.BackSurface();
      int lit = 0, mismatches = 0;
      std::string first;
      for (int y = 0; y < 584; ++y) {
        // A positive height means the bottom row is stored first: picture row 0 is file row 583,
        // the last one. The pixels within a row are stored blue, green, red.
        const std::size_t row = offset + stride * static_cast<std::size_t>(583 - y);
        for (int x = 0; x < 480; ++x) {
          const std::size_t at = row + static_cast<std::size_t>(x) * 3;
          const TRGB file{static_cast<std::uint8_t>(bmp[at + 2]),
                          static_cast<std::uint8_t>(bmp[at + 1]),
                          static_cast<std::uint8_t>(bmp[at])};
          // Two black pictures would match perfectly, so pixels that are not black are counted as
          // well.
          if (!(file == TRGB{0, 0, 0})) ++lit;
          if (file == surface.Pixel(x, y)) continue;
          if (mismatches++ == 0) first = std::to_string(x) + ", " + std::to_string(y);
        }
      }
      EXPECT_EQ(mismatches, 0) << "tick " << tick << ", first at " << first;
      EXPECT_GT(lit, 100) << "tick " << tick << " shows something";
    }
  }
  fs::current_path(previous);
}

TEST_F(Sim, RefusesBadArgumentsWithExitCodeTwo) {
  const std::string good = WriteScript("good.txt", "1 space\n").string();
  // Several of these sit one step past a limit: seed 4294967296 is 2^32, levels 0 and 256 enclose
  // the range 1 to 255, and frame 6 is after the last of 5 ticks. The last run of the test takes
  // the limits themselves and must succeed.
  const char* const bad[] = {
      "",
      "--ticks",
      "--ticks -1",
      "--ticks ten",
      "--ticks 5 --seed -1",
      "--ticks 5 --seed 4294967296",
      "--ticks 5 --seed 12x",
      "--ticks 5 --level 0",
      "--ticks 5 --level 256",
      "--ticks 5 --dump 0",
      "--ticks 5 --dump 1,,2",
      "--ticks 5 --frame 3",
      "--ticks 5 --frame 0:a.bmp",
      "--ticks 5 --frame 6:a.bmp",
      "--ticks 5 --frame 3:",
      "--ticks 5 --input missing.txt",
      "--ticks 5 --fast",
  };
  for (const char* arguments : bad) {
    SCOPED_TRACE(arguments);
    const TRun run = Run(arguments);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Out.empty()) << "nothing runs";
    // Needed before the one-line check: for an empty text find gives npos and size() - 1 wraps
    // round to the same value, so the comparison would pass.
    ASSERT_FALSE(run.Err.empty());
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << "one line: " << run.Err;
    EXPECT_EQ(run.Err.rfind("zelvrand-sim: ", 0), 0u) << run.Err;
  }
  EXPECT_EQ(Run("--ticks 0").ExitCode, 0);
  EXPECT_EQ(
      Run("--ticks 5 --seed 4294967295 --level 255 --dump 1,5 --frame 5:a.bmp --input " + good)
          .ExitCode,
      0);
}

TEST_F(Sim, RefusesInputAndFramesItCannotUseBeforeTheFirstTick) {
  fs::create_directory(FFolder / "folder");
  // Opening a pipe that has no writer blocks a plain read, so a simulator that just opened its
  // input would hang here.
  ASSERT_EQ(::mkfifo((FFolder / "pipe").c_str(), 0600), 0);
  WriteScript("notafolder", "");
  // A script of comment lines exactly as large as a script may be, and one byte more.
  const std::string line = std::string(1023, '#') + "\n";
  std::string limit;
  // 1024 lines of 1023 signs and a newline make 1024 * 1024 bytes, exactly 1 MiB.
  for (int i = 0; i < 1024; ++i) limit += line;
  WriteScript("limit.txt", limit);
  WriteScript("over.txt", limit + "\n");
  // The length 9 is given because the constructor would otherwise stop at the zero byte and the
  // script would hold just "1 sp".
  WriteScript("nul.txt", std::string("1 sp\0ace\n", 9));
  WriteScript("garbage.txt", "1 \xff\xfe\x01\x1b[2J\n");
  WriteScript("token.txt", "1 " + std::string(100000, 'k') + "\n");
  WriteScript("range.txt", std::string(5000, '9') + "\t up\n");

  struct TCase {
    std::string Arguments;
    std::string Message;  // what the one line says after "zelvrand-sim: "
  };
  // The expected texts show how foreign input is quoted: unprintable bytes as \x and two digits, a
  // backslash doubled so that it cannot be read as such an escape, and long words cut after 40
  // characters with "..." added. The seed's odd bytes are made by the shell's printf.
  const TCase cases[] = {
      {"--input folder", "input file 'folder' is not a regular file"},
      {"--input pipe", "input file 'pipe' is not a regular file"},
      {"--input /dev/zero", "input file '/dev/zero' is not a regular file"},
      {"--input /dev/null", "input file '/dev/null' is not a regular file"},
      {"--input over.txt", "input file 'over.txt' is larger than 1 MiB"},
      {"--input ''", "--input needs a file name"},
      {"--input nul.txt", "nul.txt: line 1: unknown key 'sp\\x00ace'"},
      {"--input garbage.txt", "garbage.txt: line 1: unknown key '\\xff\\xfe\\x01\\x1b[2J'"},
      {"--input token.txt", "token.txt: line 1: unknown key '" + std::string(40, 'k') + "...'"},
      {"--input range.txt", "range.txt: line 1: bad tick range '" + std::string(40, '9') +
                                "...' (expected FIRST or FIRST-LAST, ticks from 1)"},
      {"--seed \"$(printf 'a\\001\\377\\\\')\"",
       "--seed: 'a\\x01\\xff\\\\' is not a number from 0 to 4294967295"},
      {"--frame 5:missing/x.bmp", "--frame: the folder of 'missing/x.bmp' does not exist"},
      {"--frame 5:/nonexistent/x.bmp",
       "--frame: the folder of '/nonexistent/x.bmp' does not exist"},
      {"--frame 5:notafolder/x.bmp", "--frame: the folder of 'notafolder/x.bmp' does not exist"},
      {"--frame 5:folder", "--frame: 'folder' is a folder"},
      {"--frame 1:a.bmp --frame 5:missing/x.bmp",
       "--frame: the folder of 'missing/x.bmp' does not exist"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Arguments);
    // A run that waited on the pipe or read /dev/zero for ever ends here as a failure.
    const TRun run = Run("--ticks 5 " + c.Arguments, 20);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Out.empty()) << "nothing runs";
    EXPECT_EQ(run.Err, "zelvrand-sim: " + c.Message + "\n");
    EXPECT_TRUE(std::all_of(run.Err.begin(), run.Err.end() - 1, [](char ch) {
      // Holds for either kind of char: a byte like 0xFF is below 0x20 when char is signed and
      // above 0x7E when it is not.
      return ch >= 0x20 && ch < 0x7F;
    })) << "printable";
  }
  EXPECT_FALSE(fs::exists(FFolder / "a.bmp")) << "no frame of an earlier tick was written";

  // The largest script runs; a frame into the working folder is fine.
  const TRun run = Run("--ticks 5 --input limit.txt --frame 5:a.bmp", 60);
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // Five ticks and the empty element at index 0.
  EXPECT_EQ(TickLines(run).size(), 6u);
  EXPECT_TRUE(fs::exists(FFolder / "a.bmp"));
}

TEST_F(Sim, FailsWhenItsTraceOrAFrameCannotBeWrittenInFull) {
  struct TCase {
    const char* Arguments;
    const char* Output;
    int ExitCode;
    std::string Err;
  };
  // /dev/full accepts being opened and then fails each write as a full disk does; ">&-" starts the
  // simulator with standard output closed. A trace that cannot be written ends with 1, a frame
  // with 2.
  const TCase cases[] = {
      {"--ticks 1000", ">/dev/full", 1,
       "zelvrand-sim: cannot write the trace to standard output: No space left on device\n"},
      {"--ticks 10", ">&-", 1, "zelvrand-sim: standard output is closed\n"},
      {"--ticks 2 --frame 1:/dev/full", ">out.txt", 2,
       "zelvrand-sim: cannot write the frame of tick 1 to '/dev/full'\n"},
  };
  for (const TCase& c : cases) {
    const TRun run = Run(c.Arguments, 60, "'" ZELVRAND_BINARY_DIR "/zelvrand-sim'", c.Output);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Arguments << " " << c.Output;
    EXPECT_EQ(run.Err, c.Err) << c.Arguments << " " << c.Output;
  }
}

// The keys of each tick as a scan of every line finds them, for comparison with the script's
// own lookup.
std::vector<std::uint8_t> ScannedKeys(const sim::TInputScript& script, std::int64_t tick) {
  std::vector<std::uint8_t> keys;
  for (const sim::TScriptEntry& entry : script.Entries)
    if (tick >= entry.First && tick <= entry.Last) keys.insert(keys.end(), entry.Keys.begin(), entry.Keys.end());
  // Overlapping lines can hold the same key, and KeysAt gives each key once, in code order.
  // Sorting has to come first, as std::unique drops equal neighbours only.
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

TEST(SimScript, KeysOfATickAreThoseOfEveryLineThatHoldsIt) {
  // Overlapping and nested ranges, one-tick lines, a key named twice, gaps and a range that
  // ends where another starts.
  std::istringstream text(
      "# comment\n1-10 up\n5-6 left up\n6 space\n8-20 x x\n10-12 up\n30-30 z\n"
      "21-29 down\n1000000-2000000 numpad9\n");
  const sim::TInputScript script = sim::ParseInputScript(text);
  // The ticks stand on both sides of the places where ranges start and end, such as 10, 11, 12 and
  // 13 around "1-10" and "10-12", and 999999 and 2000001 just outside the last range.
  for (std::int64_t tick : {1, 4, 5, 6, 7, 10, 11, 12, 13, 20, 21, 29, 30, 31, 999999, 1000000,
                            2000000, 2000001})
    EXPECT_EQ(script.KeysAt(tick), ScannedKeys(script, tick)) << "tick " << tick;
  EXPECT_EQ(script.KeysAt(6), (std::vector<std::uint8_t>{DIK_SPACE, DIK_UP, DIK_LEFT}))
      << "in code order";

  // Many lines at random, held on random ticks.
  std::mt19937 random(18);
  std::string lines;
  const char* const names[] = {"z", "x", "up", "down", "left", "right", "space", "escape"};
  for (int i = 0; i < 2000; ++i) {
    // First ticks run from 1 to 5000 and a range reaches at most 299 further, so the last ticks
    // tried, beyond 5299, lie after every line.
    const int first = static_cast<int>(random() % 5000) + 1;
    lines += std::to_string(first) + "-" + std::to_string(first + random() % 300) + " " +
             names[random() % 8] + " " + names[random() % 8] + "\n";
  }
  std::istringstream many(lines);
  const sim::TInputScript big = sim::ParseInputScript(many);
  for (std::int64_t tick = 1; tick <= 5400; tick += 7)
    ASSERT_EQ(big.KeysAt(tick), ScannedKeys(big, tick)) << "tick " << tick;
}

TEST_F(Sim, RefusesAFrameIntoAFolderItCannotWrite) {
  // Permission bits do not stop root: as root the simulator runs as nobody, its rights dropped
  // by setpriv before it starts; a copy of it in the working folder, opened to others for it,
  // since the build folder need not be.
  std::string program = "'" ZELVRAND_BINARY_DIR "/zelvrand-sim'";
  if (::geteuid() == 0) {
    fs::copy_file(ZELVRAND_BINARY_DIR "/zelvrand-sim", FFolder / "zelvrand-sim");
    // The folder is made for its owner alone, so others need read and search rights before the
    // simulator can start there as another user. They get no write right: out.txt and err.txt are
    // opened by the shell, which is still root.
    fs::permissions(FFolder,
                    fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    program = "setpriv --reuid=65534 --regid=65534 --clear-groups ./zelvrand-sim";
  }
  fs::create_directory(FFolder / "locked");
  fs::permissions(FFolder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  WriteScript("readonly.bmp", "");
  fs::permissions(FFolder / "readonly.bmp", fs::perms::owner_read);
  const TRun locked = Run("--ticks 5 --frame 5:locked/x.bmp", 20, program);
  EXPECT_EQ(locked.ExitCode, 2);
  EXPECT_TRUE(locked.Out.empty());
  EXPECT_EQ(locked.Err, "zelvrand-sim: --frame: the folder of 'locked/x.bmp' is not writable\n");
  const TRun readonly = Run("--ticks 5 --frame 5:readonly.bmp", 20, program);
  EXPECT_EQ(readonly.ExitCode, 2);
  EXPECT_TRUE(readonly.Out.empty());
  // What follows the prefix is the reason for the failure, which is left out of the comparison.
  EXPECT_EQ(readonly.Err.rfind("zelvrand-sim: --frame: 'readonly.bmp' cannot be written: ", 0), 0u)
      << readonly.Err;
  // The same frames where they can be written, by the same program: only the rights refused.
  fs::permissions(FFolder / "locked", fs::perms::owner_all | fs::perms::others_all);
  EXPECT_EQ(Run("--ticks 5 --frame 5:locked/x.bmp", 20, program).ExitCode, 0);
  // Working folder clean-up restores the owner's rights on the top folder, not on folders inside
  // it, so this one has to end up writable by its owner for its contents to be removed.
  fs::permissions(FFolder / "locked", fs::perms::owner_all);
}

TEST_F(Sim, ALongGameKeepsNoRecordOfItsPolls) {
  const fs::path previous = fs::current_path();
  fs::current_path(FFolder);
  FreshProgramState();
  {
    sim::THeadlessGame game(sim::TGameOptions{5, 0, true});
    const std::size_t setUp = game.Input().Calls.size();
    // Shows that calls are recorded at all; without it the equal counts after 2000 ticks could be
    // a recorder that never took anything down.
    EXPECT_GT(game.Input().CountOf("keyboard", "SetDataFormat"), 0) << "the set-up stays on record";
    game.HoldKeys({DIK_SPACE});
    for (int tick = 1; tick <= 2000; ++tick) game.Tick();
    // A game that had ended earlier would make the unchanged count say little about polling during
    // play.
    EXPECT_TRUE(Playing);
    EXPECT_EQ(game.Input().Calls.size(), setUp);
    // The devices were read all the same: the player moved.
    game.HoldKeys({DIK_LEFT});
    const double x = PlayerSprite->X;
    game.Tick();
    EXPECT_LT(PlayerSprite->X, x);
  }
  // Run after the inner block has destroyed the game, so that the globals do not keep pointing at
  // its sprites when a later test in this process starts.
  FreshProgramState();
  fs::current_path(previous);
}

TEST_F(Sim, NamesTheLineOfABadInputScript) {
  struct TCase {
    std::string Script;
    int Line;
  };
  // Comments and blank lines count towards the line number. The cases also fix the grammar: a
  // range may not run backwards or hold spaces, ticks start at 1, a line needs a key, key names
  // are in lower case, and # starts a comment in the first column only.
  const TCase cases[] = {
      {"1 space\n# fine\n5-3 up\n", 3},
      {"1 space\n4 jump\n", 2},
      {"abc up\n", 1},
      {"\n\n7\n", 3},
      {"0 up\n", 1},
      {"1-x up\n", 1},
      {"2 - 4 up\n", 1},
      {"1 space\n2-9 left Up\n", 2},
      {"# comment\n  # indented is no comment\n", 2},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    const std::string name = "bad" + std::to_string(++n) + ".txt";
    const TRun run = Run("--ticks 5 --input " + WriteScript(name, c.Script).string());
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Out.empty());
    EXPECT_NE(run.Err.find(name + ": line " + std::to_string(c.Line) + ":"), std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;
  }
  // Every key name of the script language is known, and ranges may overlap.
  const TRun run =
      Run("--ticks 3 --input " +
          WriteScript("keys.txt",
                      "1-3 z x c a s d 0 1 2 3 4 5 6 7 8 9 space escape up down left right\n"
                      "2 numpad1 numpad2 numpad3 numpad4 numpad5 numpad6 numpad7 numpad8 numpad9\n"
                      "\n# done\n")
              .string());
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
}

}  // namespace
