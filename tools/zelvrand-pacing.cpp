// Runs the game's real window loop for a number of frames and reports the present-to-present
// intervals and the process's CPU time per frame, at the title screen or in a game, and how long
// after the process began its first frame was presented.
//   zelvrand-pacing [--spin US] [--level L] [--warmup N] [FRAMES]
// FRAMES are measured after N frames of warm-up (default 600 after 60).
// --spin sets how long before each deadline our own pacing stops sleeping and waits on the
// clock instead, in microseconds (0: it sleeps all the way), to weigh lateness against CPU.
// --level starts a game at level L (1 to 255) on the first frame, with a player that nothing
// hits, so that the frames measured are those of a game in full flight (levels 34 to 40 hold
// 2,000 to 2,600 bullets): the whole frame as the player's window makes it, present included.
#if !defined(_WIN32)
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "game/Unit1.h"
#include "platform/Forms.h"
#include "platform/desktop/Video.h"
#include "tools/include/ProcessTimes.h"

// The process clocks of tools/include/ProcessTimes.h, their POSIX forms.
#if !defined(_WIN32)
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Milliseconds since the kernel started the process (to its clock's ticks, 10 ms on most).
double ProcessAgeMs() {
  std::ifstream file("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The fields after the command's name, which is in brackets and may hold blanks.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i < 22 && fields >> field;) ++i;
  unsigned long long startTicks = 0;
  fields >> startTicks;
  timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  return (boot.tv_sec + boot.tv_nsec / 1e9 -
          static_cast<double>(startTicks) / sysconf(_SC_CLK_TCK)) *
         1000;
}

// The process's context switches so far: those it asked for (sleeping, waiting on the display
// server) and those the scheduler imposed (preempted while it could have run on). Windows keeps
// no such count for a process, so the Windows build prints none.
struct TSwitches {
  long Voluntary = 0, Involuntary = 0;
};
TSwitches Switches() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return TSwitches{u.ru_nvcsw, u.ru_nivcsw};
}
#endif

namespace {
// The SDL presenter behind the main window's drawing surface, which times its presents; null
// when there is none to time (no window, or its drawing surface could not be set up).
TSdlVideoOutput* Video() {
  if (Form1 == nullptr || Form1->DXDraw == nullptr) return nullptr;
  return dynamic_cast<TSdlVideoOutput*>(Form1->DXDraw->Video());
}
}  // namespace

int main(int argc, char** argv) {
  int frames = 600;
  long spinUs = -1;
  long level = 0;
  long warmUp = 60;
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    if (std::strcmp(argv[i], "--spin") == 0 && i + 1 < argc) {
      spinUs = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || spinUs < 0 || spinUs > 100000) {
        std::fprintf(stderr, "zelvrand-pacing: --spin needs microseconds from 0 to 100000\n");
        return 2;
      }
    } else if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc) {
      level = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || level < 1 || level > 255) {
        std::fprintf(stderr, "zelvrand-pacing: --level needs a level from 1 to 255\n");
        return 2;
      }
    } else if (std::strcmp(argv[i], "--warmup") == 0 && i + 1 < argc) {
      warmUp = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || warmUp < 1 || warmUp > 1000000) {
        std::fprintf(stderr, "zelvrand-pacing: --warmup needs a positive number of frames\n");
        return 2;
      }
    } else {
      const long n = std::strtol(argv[i], &end, 10);
      if (*end != '\0' || n <= 0 || n > 1000000) {
        std::fprintf(stderr, "zelvrand-pacing: FRAMES must be a positive number\n");
        return 2;
      }
      frames = static_cast<int>(n);
    }
  }
  TApplication application;
  Application->Initialize();
  Application->Title = "Zelvrand";
  // Boxes (a missing high-score file, say) are answered at once.
  Application->MessageBoxHook = [](const TMessageBoxRequest&) {};
  try {
    Application->CreateForm(Form1);
  } catch (const std::exception& error) {
    Application->HandleException(error);
  }
  int tick = 0;
  double cpuStart = 0;
#if !defined(_WIN32)
  TSwitches switchesStart;
#endif
  double bullets = 0;
  double firstFrameMs = 0;
  if (Form1 == nullptr) {
    std::fprintf(stderr, "zelvrand-pacing: the main window could not be made\n");
    return 1;
  }
  auto original = Form1->DXTimer->OnTimer;
  Form1->DXTimer->OnTimer = [&](TComponent* sender, std::int32_t lag) {
    // The game starts as the frame tick starts one (its first step comes with the next tick),
    // then at the level asked for, as the enemy's own level change would set it.
    if (tick == 0 && level > 0) {
      Playing = true;
      Form1->StartGame();
      Level = static_cast<std::uint8_t>(level - 1);
      EnemySprite->NextLevel();
      PlayerSprite->Collisioned = false;
    }
    original(sender, lag);
    TSdlVideoOutput* video = Video();
    if (video == nullptr) {
      Application->Terminate();
      return;
    }
    ++tick;
    if (tick == 1) firstFrameMs = ProcessAgeMs();
    if (tick > warmUp && Playing) bullets += EnemySprite->Count();
    if (tick == 1 && spinUs >= 0) video->SetSpinNs(spinUs * 1000);
    if (tick == warmUp) {
      video->RecordIntervals(true);
      cpuStart = CpuSeconds();
#if !defined(_WIN32)
      switchesStart = Switches();
#endif
    }
    if (tick == warmUp + frames) Application->Terminate();
  };
  Application->OnQuitRequest = [] { Application->Terminate(); };
  Application->Run();
  const double cpu = CpuSeconds() - cpuStart;
#if !defined(_WIN32)
  const TSwitches switchesEnd = Switches();
#endif
  TSdlVideoOutput* video = Video();
  if (video == nullptr) {
    std::fprintf(stderr, "zelvrand-pacing: the main window presents through no SDL video output\n");
    return 1;
  }
  const double period = 1000.0 / video->RefreshHz();
  std::printf("renderer %s, own pacing %s, refresh period %.3f ms, spin window %ld us\n",
              video->RendererName().c_str(), video->Pacing() ? "on" : "off", period,
              spinUs >= 0 ? spinUs : static_cast<long>(TFramePacer::SpinNs / 1000));
  const auto report = [](const char* name, std::vector<std::int64_t> v) {
    if (v.empty()) return false;
    const double mean = std::accumulate(v.begin(), v.end(), 0.0) / v.size() / 1e6;
    std::sort(v.begin(), v.end());
    const double p99 = v[std::min(v.size() - 1, v.size() * 99 / 100)] / 1e6;
    std::printf("%s, %zu frames: mean %.3f ms, p99 %.3f ms, worst %.3f ms\n", name, v.size(), mean,
                p99, v.back() / 1e6);
    return true;
  };
  // The first figure is the pacing itself: the moments frames are handed to the display. The
  // second adds the display server's round trip (under X the present waits until the server
  // has taken the picture), so it also shows how promptly that server gets scheduled.
  if (!report("present-to-present", video->Intervals()) ||
      !report("present returned to returned", video->ReturnIntervals())) {
    std::fprintf(stderr, "zelvrand-pacing: no frames were presented\n");
    return 1;
  }
  std::printf("cpu %.3f ms/frame\n", cpu * 1000.0 / frames);
  std::printf("first frame %.0f ms after the process began\n", firstFrameMs);
#if !defined(_WIN32)
  // Per second of frames at the refresh rate.
  const double seconds = frames * period / 1000.0;
  std::printf("context switches %.1f voluntary, %.1f involuntary a second\n",
              (switchesEnd.Voluntary - switchesStart.Voluntary) / seconds,
              (switchesEnd.Involuntary - switchesStart.Involuntary) / seconds);
#endif
  if (level > 0) std::printf("bullets %.1f a frame on average\n", bullets / frames);
  return 0;
}
