// zelvrand-sim: plays the real game headless from a seed and a keyboard script and prints a
// trace, one JSON object a line.
//
//   zelvrand-sim --ticks N [--seed N] [--input FILE] [--level L] [--invulnerable]
//                [--dump T1,T2,...] [--frame T:FILE]...
//
// Exit code 0; 2 with one line on standard error for bad arguments or input, or a frame that
// cannot be written; 1 when the trace cannot be written in full.
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

#include "SimFiles.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "SimHarness.h"
#include "SimScript.h"
#include "game/Unit1.h"

namespace {

constexpr const char* Usage =
    "usage: zelvrand-sim --ticks N [--seed N] [--input FILE] [--level L] [--invulnerable] "
    "[--dump T1,T2,...] [--frame T:FILE]...";

class TUsageError {
 public:
  explicit TUsageError(std::string message) : Message(std::move(message)) {}
  std::string Message;
};

// A script names the ticks on which keys change, a line each: 1 MiB holds some 70 000 lines,
// far more than a game needs, and a wrong file given by mistake (a log, a disk image) is
// refused instead of read whole.
constexpr std::size_t InputFileLimit = std::size_t{1} << 20;
// A path is shown whole up to this length; it is no token, but still no endless line.
constexpr std::size_t ShownPathLimit = 200;

// An argument or a token as a message quotes it. (Built by appending: GCC 12 at -O3 takes
// "'" + std::string&& for an overlapping copy and stops the release build.)
std::string InQuotes(const std::string& text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  quoted += text;
  quoted += '\'';
  return quoted;
}
std::string Quoted(std::string_view text) {
  return InQuotes(sim::Escaped(text));
}
std::string QuotedPath(std::string_view path) {
  return InQuotes(sim::Escaped(path, ShownPathLimit));
}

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
  std::optional<std::string> InputFile;
  std::set<std::int64_t> Dumps;
  std::vector<TFrameRequest> Frames;
};

std::int64_t ParseTickArgument(std::string_view text, const std::string& what) {
  const auto tick = sim::ParseTick(text);
  if (!tick) throw TUsageError(what + ": " + Quoted(text) + " is not a tick (1 or more)");
  return *tick;
}

#if defined(_WIN32)
// A frame is written when its tick comes, so whether it can be written at all is asked now,
// before the first tick: the file must be writable if it exists, and its folder must exist if
// it does not (whether the folder takes a new file shows only when the frame is written).
void CheckFrameFile(const std::string& file) {
  const std::string shown = QuotedPath(file);
  const sim::TFileCheck check = sim::CheckFrameTarget(file);
  switch (check.Problem) {
    case sim::TFileProblem::None:
      return;
    case sim::TFileProblem::Folder:
      throw TUsageError("--frame: " + shown + " is a folder");
    case sim::TFileProblem::NoFolder:
      throw TUsageError("--frame: the folder of " + shown + " does not exist");
    default:
      throw TUsageError("--frame: " + shown + " cannot be written: " + check.SystemMessage);
  }
}
#else
// A frame is written when its tick comes, so whether it can be written at all is asked now,
// before the first tick: the file must be writable if it exists, its folder if it does not.
void CheckFrameFile(const std::string& file) {
  const std::string shown = QuotedPath(file);
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) throw TUsageError("--frame: " + shown + " is a folder");
    if (::access(file.c_str(), W_OK) != 0) {
      throw TUsageError("--frame: " + shown + " cannot be written: " + std::strerror(errno));
    }
    return;
  }
  const std::size_t slash = file.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw TUsageError("--frame: the folder of " + shown + " does not exist");
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    throw TUsageError("--frame: the folder of " + shown + " is not writable");
  }
}
#endif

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
      if (!seed) {
        throw TUsageError("--seed: " + Quoted(text) + " is not a number from 0 to 4294967295");
      }
      args.Game.Seed = *seed;
    } else if (option == "--ticks") {
      const std::string text = value(i, option);
      const auto ticks = ParseNumber<std::int64_t>(text);
      if (!ticks || *ticks < 0) throw TUsageError("--ticks: " + Quoted(text) + " is not a count");
      args.Ticks = *ticks;
    } else if (option == "--input") {
      args.InputFile = value(i, option);
      if (args.InputFile->empty()) throw TUsageError("--input needs a file name");
    } else if (option == "--level") {
      const std::string text = value(i, option);
      const auto level = ParseNumber<int>(text);
      if (!level || *level < 1 || *level > 255) {
        throw TUsageError("--level: " + Quoted(text) + " is not a level from 1 to 255");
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
        throw TUsageError("--frame: " + QuotedPath(text) + " is not T:FILE");
      }
      args.Frames.push_back({ParseTickArgument(std::string_view(text).substr(0, colon), "--frame"),
                             text.substr(colon + 1)});
    } else if (option == "--help" || option == "-h") {
      std::puts(Usage);
      std::exit(0);
    } else {
      throw TUsageError("unknown option " + Quoted(option));
    }
  }
  if (args.Ticks < 0) throw TUsageError("--ticks is required");
  for (const TFrameRequest& frame : args.Frames) {
    if (frame.Tick > args.Ticks) {
      throw TUsageError("--frame: tick " + std::to_string(frame.Tick) + " is after the last tick " +
                        std::to_string(args.Ticks));
    }
    CheckFrameFile(frame.File);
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

#if defined(_WIN32)
// The whole script file: only a regular file on a disk (no console, pipe or other device is
// read), and only up to InputFileLimit.
std::string ReadInputFile(const std::string& path) {
  const std::string shown = QuotedPath(path);
  std::string text;
  const sim::TFileCheck check = sim::ReadRegularFile(path, InputFileLimit, text);
  switch (check.Problem) {
    case sim::TFileProblem::None:
      return text;
    case sim::TFileProblem::Folder:
    case sim::TFileProblem::NotRegular:
      throw TUsageError("input file " + shown + " is not a regular file");
    case sim::TFileProblem::TooLarge:
      throw TUsageError("input file " + shown + " is larger than 1 MiB");
    default:
      throw TUsageError("cannot read input file " + shown + ": " + check.SystemMessage);
  }
}
#else
// The whole script file. It is opened without waiting (a pipe would block until a writer
// came) and read only when it is a regular file, and only up to InputFileLimit.
std::string ReadInputFile(const std::string& path) {
  const std::string shown = QuotedPath(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw TUsageError("cannot read input file " + shown + ": " + std::strerror(errno));
  struct TClose {
    int Fd;
    ~TClose() { ::close(Fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    throw TUsageError("cannot read input file " + shown + ": " + std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) throw TUsageError("input file " + shown + " is not a regular file");
  const std::string tooLarge = "input file " + shown + " is larger than 1 MiB";
  if (static_cast<std::uintmax_t>(info.st_size) > InputFileLimit) throw TUsageError(tooLarge);
  // The size is checked again while reading: the file may grow, and some report none.
  std::string text;
  char chunk[1 << 14];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw TUsageError("cannot read input file " + shown + ": " + std::strerror(errno));
    if (got == 0) return text;
    if (text.size() + static_cast<std::size_t>(got) > InputFileLimit) throw TUsageError(tooLarge);
    text.append(chunk, static_cast<std::size_t>(got));
  }
}
#endif

// Whether the whole trace reached standard output. A trace cut short (a full disk, a closed
// pipe or output) must never pass for a game's: it is said on standard error, and the run fails.
bool TraceWritten() {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  std::fprintf(stderr, "zelvrand-sim: cannot write the trace to standard output%s%s\n",
               errno != 0 ? ": " : "", errno != 0 ? std::strerror(errno) : "");
  return false;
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
  // A trace that cannot be written stops the run: the rest would be lost all the same.
  for (std::int64_t tick = 1; tick <= args.Ticks && !std::ferror(stdout); ++tick) {
    game.HoldKeys(script.KeysAt(tick));
    game.Tick();
    // The trace has the boxes of this tick; keeping them too would grow with every game.
    game.Messages.clear();
    std::printf("%s\n", TickLine(tick, game).c_str());
    if (args.Dumps.count(tick) != 0) std::printf("%s\n", DumpLine(tick).c_str());
    for (const TFrameRequest& frame : args.Frames) {
      if (frame.Tick != tick) continue;
      if (!game.BackSurface().SaveToBMP(frame.File)) {
        std::fflush(stdout);
        std::fprintf(stderr, "zelvrand-sim: cannot write the frame of tick %lld to %s\n",
                     static_cast<long long>(tick), QuotedPath(frame.File).c_str());
        return 2;
      }
    }
  }
  return TraceWritten() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // The trace is bytes, each line ended by LF alone, as on every other system.
  _setmode(_fileno(stdout), _O_BINARY);
#else
  // Without an open standard output the first file opened (a frame, Lank.dat) would take its
  // place and the trace would go there.
  if (::fcntl(STDOUT_FILENO, F_GETFD) < 0) {
    std::fprintf(stderr, "zelvrand-sim: standard output is closed\n");
    return 1;
  }
#endif
  TArguments args;
  sim::TInputScript script;
  try {
    args = ParseArguments(argc, argv);
    if (args.InputFile) {
      std::istringstream in(ReadInputFile(*args.InputFile));
      try {
        script = sim::ParseInputScript(in);
      } catch (const sim::TScriptError& error) {
        throw TUsageError(sim::Escaped(*args.InputFile, ShownPathLimit) + ": " + error.what());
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
