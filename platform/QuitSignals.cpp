#include "platform/QuitSignals.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

sigset_t QuitSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void InstallQuitSignals() {
  // The signals are taken by sigwait on a thread of their own, so no code runs inside a
  // signal handler and the quit request reaches the window's thread as an ordinary event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const sigset_t set = QuitSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) continue;
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      quit.quit.timestamp = SDL_GetTicks();
      if (SDL_WasInit(SDL_INIT_EVENTS) == 0 || SDL_PushEvent(&quit) != 1) {
        std::fflush(nullptr);
        std::_Exit(128 + signal);
      }
    }
  }).detach();
}
