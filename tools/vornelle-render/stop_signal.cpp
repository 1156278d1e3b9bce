// Ctrl-C and SIGTERM as a flag the renderer's loops poll.
#include "stop_signal.h"

#include <csignal>

volatile int gStopSignal = 0;

namespace {

constexpr int kSignalExitBase = 128;  // shells report a program ended by signal n as 128 + n

void OnStop(int signal) { gStopSignal = signal; }

}  // namespace

void InstallStopHandlers() {
  struct sigaction action {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls start again: the loops poll the flag, and a read or write cut
  // short would otherwise be reported as a fault of the file.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StopExitStatus() { return kSignalExitBase + gStopSignal; }
