// The POSIX form of the quit signals: a thread of its own takes them with sigwait.
#include "platform/QuitSignals.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/Events.h"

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
  LeaveSignalsToProgram();
  const sigset_t set = QuitSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) continue;
      if (!PostQuitRequest()) {
        std::fflush(nullptr);
        std::_Exit(128 + signal);
      }
    }
  }).detach();
}

void SetSessionEndHandler(TSessionEndHandler) {
  // The end of a session comes as SIGHUP or SIGTERM, which the thread above queues.
}
