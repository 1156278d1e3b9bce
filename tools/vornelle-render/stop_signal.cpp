// Ctrl-C, SIGTERM, a closed terminal and a closed output pipe as a flag the renderer's loops poll.
#include "stop_signal.h"

#include <csignal>
#include <initializer_list>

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
  // A closed terminal (SIGHUP) and a reader of the output that went away (SIGPIPE: `-v | head`)
  // end the run as Ctrl-C does, rather than killing it with its temporary files left behind.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(signal, &action, nullptr);
}

int StopExitStatus() { return kSignalExitBase + gStopSignal; }
