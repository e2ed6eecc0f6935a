// frame-probe-exec PROGRAM [ARG...]: puts the monotonic clock's reading in nanoseconds into
// FRAME_PROBE_START_NS and executes PROGRAM, so that tools/frame-probe.c can time the first
// present from the moment the program was started.
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: frame-probe-exec PROGRAM [ARG...]\n");
    return 2;
  }
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  char text[32];
  snprintf(text, sizeof text, "%lld", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  setenv("FRAME_PROBE_START_NS", text, 1);
  execvp(argv[1], argv + 1);
  perror(argv[1]);
  return 127;
}
