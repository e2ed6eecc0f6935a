// zelvrand-sim: plays the real game headless from a seed and a keyboard script and prints a
// trace, one JSON object a line.
//
//   zelvrand-sim --ticks N [--seed N] [--input FILE] [--level L] [--invulnerable]
//                [--dump T1,T2,...] [--frame T:FILE]...
//
// Exit code 0, or 2 with one line on standard error for bad arguments or input.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/Unit1.h"
#include "tools/include/SimHarness.h"
#include "tools/include/SimScript.h"

namespace {

constexpr const char* Usage =
    "usage: zelvrand-sim --ticks N [--seed N] [--input FILE] [--level L] [--invulnerable] "
    "[--dump T1,T2,...] [--frame T:FILE]...";

class TUsageError {
 public:
  explicit TUsageError(std::string message) : Message(std::move(message)) {}
  std::string Message;
};

template <class T>
std::optional<T> ParseNumber(std::string_view text) {
  T value{};
  if (text.empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

struct TFrameRequest {
  std::int64_t Tick;
  std::string File;
};

struct TArguments {
  sim::TGameOptions Game;
  std::int64_t Ticks = -1;
  std::string InputFile;
  std::set<std::int64_t> Dumps;
  std::vector<TFrameRequest> Frames;
};

std::int64_t ParseTickArgument(std::string_view text, const std::string& what) {
  const auto tick = sim::ParseTick(text);
  if (!tick) throw TUsageError(what + ": '" + std::string(text) + "' is not a tick (1 or more)");
  return *tick;
}

TArguments ParseArguments(int argc, char** argv) {
  TArguments args;
  auto value = [&](int& i, const std::string& option) -> std::string {
    if (i + 1 >= argc) throw TUsageError(option + " needs a value");
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--seed") {
      const std::string text = value(i, option);
      const auto seed = ParseNumber<std::uint32_t>(text);
      if (!seed) throw TUsageError("--seed: '" + text + "' is not a number from 0 to 4294967295");
      args.Game.Seed = *seed;
    } else if (option == "--ticks") {
      const std::string text = value(i, option);
      const auto ticks = ParseNumber<std::int64_t>(text);
      if (!ticks || *ticks < 0) throw TUsageError("--ticks: '" + text + "' is not a count");
      args.Ticks = *ticks;
    } else if (option == "--input") {
      args.InputFile = value(i, option);
    } else if (option == "--level") {
      const std::string text = value(i, option);
      const auto level = ParseNumber<int>(text);
      if (!level || *level < 1 || *level > 255) {
        throw TUsageError("--level: '" + text + "' is not a level from 1 to 255");
      }
      args.Game.StartLevel = *level;
    } else if (option == "--invulnerable") {
      args.Game.Invulnerable = true;
    } else if (option == "--dump") {
      const std::string text = value(i, option);
      std::string_view rest = text;
      while (true) {
        const std::size_t comma = rest.find(',');
        args.Dumps.insert(ParseTickArgument(rest.substr(0, comma), "--dump"));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
    } else if (option == "--frame") {
      const std::string text = value(i, option);
      const std::size_t colon = text.find(':');
      if (colon == std::string::npos || colon + 1 == text.size()) {
        throw TUsageError("--frame: '" + text + "' is not T:FILE");
      }
      args.Frames.push_back({ParseTickArgument(std::string_view(text).substr(0, colon), "--frame"),
                             text.substr(colon + 1)});
    } else if (option == "--help" || option == "-h") {
      std::puts(Usage);
      std::exit(0);
    } else {
      throw TUsageError("unknown option '" + option + "'");
    }
  }
  if (args.Ticks < 0) throw TUsageError("--ticks is required");
  for (const TFrameRequest& frame : args.Frames) {
    if (frame.Tick > args.Ticks) {
      throw TUsageError("--frame: tick " + std::to_string(frame.Tick) + " is after the last tick " +
                        std::to_string(args.Ticks));
    }
  }
  return args;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// 17 significant digits: enough to give back the very same double.
void AppendDouble(std::string& out, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  out.append(text);
}

void AppendInteger(std::string& out, long long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%lld", value);
  out.append(text);
}

std::string TickLine(std::int64_t tick, const sim::THeadlessGame& game) {
  std::string line = "{\"tick\":";
  AppendInteger(line, tick);
  line.append(Playing ? ",\"playing\":true" : ",\"playing\":false");
  line.append(",\"level\":");
  AppendInteger(line, Level);
  if (Playing) {
    line.append(",\"framecount\":");
    AppendInteger(line, EnemySprite->FrameCount);
    line.append(",\"player\":[");
    AppendDouble(line, PlayerSprite->X);
    line.append(",");
    AppendDouble(line, PlayerSprite->Y);
    line.append("]");
  }
  line.append(",\"bullets\":");
  AppendInteger(line, game.BulletCount());
  line.append("}");
  return line;
}

std::string DumpLine(std::int64_t tick) {
  std::string line = "{\"tick\":";
  AppendInteger(line, tick);
  line.append(",\"bullets\":[");
  if (Playing) {
    bool first = true;
    for (TSprite* child = EnemySprite->FirstChild(); child != nullptr;
         child = child->NextSibling()) {
      const auto* bullet = dynamic_cast<const TBullet*>(child);
      if (bullet == nullptr) continue;
      line.append(first ? "[" : ",[");
      first = false;
      line.append(dynamic_cast<const TBulletEx*>(bullet) != nullptr ? "1" : "0");
      for (double value : {bullet->X, bullet->Y, bullet->VX, bullet->VY}) {
        line.append(",");
        AppendDouble(line, value);
      }
      line.append("]");
    }
  }
  line.append("]}");
  return line;
}

int Run(const TArguments& args, const sim::TInputScript& script) {
  sim::THeadlessGame game(args.Game);
  // Boxes shown while the window is created (a missing "Lank.dat") belong to tick 0.
  for (const std::string& text : game.Messages) {
    std::printf("{\"tick\":0,\"message\":%s}\n", JsonString(text).c_str());
  }
  game.OnMessage = [&game](const std::string& text) {
    std::printf("{\"tick\":%lld,\"message\":%s}\n", static_cast<long long>(game.TickNumber),
                JsonString(text).c_str());
  };
  for (std::int64_t tick = 1; tick <= args.Ticks; ++tick) {
    game.HoldKeys(script.KeysAt(tick));
    game.Tick();
    std::printf("%s\n", TickLine(tick, game).c_str());
    if (args.Dumps.count(tick) != 0) std::printf("%s\n", DumpLine(tick).c_str());
    for (const TFrameRequest& frame : args.Frames) {
      if (frame.Tick != tick) continue;
      if (!game.BackSurface().SaveToBMP(frame.File)) {
        std::fflush(stdout);
        std::fprintf(stderr, "zelvrand-sim: cannot write the frame of tick %lld to '%s'\n",
                     static_cast<long long>(tick), frame.File.c_str());
        return 2;
      }
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TArguments args;
  sim::TInputScript script;
  try {
    args = ParseArguments(argc, argv);
    if (!args.InputFile.empty()) {
      std::ifstream in(args.InputFile);
      if (!in) throw TUsageError("cannot read input file '" + args.InputFile + "'");
      try {
        script = sim::ParseInputScript(in);
      } catch (const sim::TScriptError& error) {
        throw TUsageError(args.InputFile + ": " + error.what());
      }
    }
  } catch (const TUsageError& error) {
    std::fprintf(stderr, "zelvrand-sim: %s\n", error.Message.c_str());
    return 2;
  }
  // A full buffer: the trace can be long and is read only at the end.
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  try {
    return Run(args, script);
  } catch (const std::exception& error) {
    std::fflush(stdout);
    std::fprintf(stderr, "zelvrand-sim: %s\n", error.what());
    return 1;
  }
}
