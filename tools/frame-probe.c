// Loaded with LD_PRELOAD into a program under measurement (tools/compare-peer.sh): it wraps the
// calls that hand a finished frame to the display, of SDL 2 and of SDL 1.2, and writes to the
// file named by FRAME_PROBE_OUT, one "name value" line each:
//   first_present_ms  from FRAME_PROBE_START_NS (CLOCK_MONOTONIC, taken by frame-probe-exec
//                     just before it executed the program) to the return of the first present;
//   vmhwm_kib         the peak resident memory (VmHWM) at the return of present WARMUP;
//   cpu_ms_per_frame  user and system time of the whole process over the FRAMES presents after
//                     WARMUP, divided by FRAMES;
//   fps               those presents per second of wall time;
//   done              the last line.
// FRAME_PROBE_WARMUP (default 120) and FRAME_PROBE_FRAMES (default 600) change the window.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

// A present that calls another one (SDL 1.2's flip updates the whole screen through the update
// call, for one) counts once.
static __thread int depth;
static long presents;
static double cpuStart, wallStart;

static double monotonic_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static double cpu_ms(void) {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

static long env_long(const char* name, long fallback) {
  const char* text = getenv(name);
  if (text == NULL || *text == '\0') return fallback;
  char* end;
  long value = strtol(text, &end, 10);
  return *end == '\0' && value > 0 ? value : fallback;
}

static long vmhwm_kib(void) {
  FILE* status = fopen("/proc/self/status", "r");
  if (status == NULL) return -1;
  char line[256];
  long kib = -1;
  while (fgets(line, sizeof line, status) != NULL) {
    if (strncmp(line, "VmHWM:", 6) == 0) {
      kib = strtol(line + 6, NULL, 10);
      break;
    }
  }
  fclose(status);
  return kib;
}

static void report(const char* format, ...) __attribute__((format(printf, 1, 2)));
static void report(const char* format, ...) {
  const char* path = getenv("FRAME_PROBE_OUT");
  if (path == NULL) return;
  FILE* out = fopen(path, "a");
  if (out == NULL) return;
  __builtin_va_list args;
  __builtin_va_start(args, format);
  vfprintf(out, format, args);
  __builtin_va_end(args);
  fclose(out);
}

// Called after each outermost present has returned.
static void presented(void) {
  static long warmUp, frames;
  if (++presents == 1) {
    warmUp = env_long("FRAME_PROBE_WARMUP", 120);
    frames = env_long("FRAME_PROBE_FRAMES", 600);
    const char* start = getenv("FRAME_PROBE_START_NS");
    if (start != NULL) {
      const double startMs = strtoll(start, NULL, 10) / 1e6;
      report("first_present_ms %.3f\n", monotonic_ms() - startMs);
    }
  }
  if (presents == warmUp) {
    report("vmhwm_kib %ld\n", vmhwm_kib());
    cpuStart = cpu_ms();
    wallStart = monotonic_ms();
  } else if (presents == warmUp + frames) {
    const double cpu = cpu_ms() - cpuStart;
    const double wall = monotonic_ms() - wallStart;
    report("cpu_ms_per_frame %.4f\nfps %.2f\ndone\n", cpu / frames, frames * 1e3 / wall);
  }
}

static void* next(const char* name) {
  void* real = dlsym(RTLD_NEXT, name);
  if (real == NULL) {
    fprintf(stderr, "frame-probe: %s not found\n", name);
    abort();
  }
  return real;
}

// Each wrapper finds the real function on first use, calls it and counts the frame.
#define WRAP(type, name, params, args)                    \
  type name params {                                      \
    static type(*real) params;                            \
    if (real == NULL) real = (type(*) params)next(#name); \
    ++depth;                                              \
    type result = real args;                              \
    if (--depth == 0) presented();                        \
    return result;                                        \
  }
#define WRAP_VOID(name, params, args)                     \
  void name params {                                      \
    static void(*real) params;                            \
    if (real == NULL) real = (void(*) params)next(#name); \
    ++depth;                                              \
    real args;                                            \
    if (--depth == 0) presented();                        \
  }

// SDL 2
WRAP_VOID(SDL_RenderPresent, (void* renderer), (renderer))
WRAP(int, SDL_UpdateWindowSurface, (void* window), (window))
WRAP(int, SDL_UpdateWindowSurfaceRects, (void* window, const void* rects, int count),
     (window, rects, count))
WRAP_VOID(SDL_GL_SwapWindow, (void* window), (window))
// SDL 1.2
WRAP(int, SDL_Flip, (void* screen), (screen))
WRAP_VOID(SDL_UpdateRect, (void* screen, int32_t x, int32_t y, uint32_t w, uint32_t h),
          (screen, x, y, w, h))
WRAP_VOID(SDL_UpdateRects, (void* screen, int count, void* rects), (screen, count, rects))
WRAP_VOID(SDL_GL_SwapBuffers, (void), ())
