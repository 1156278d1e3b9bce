// Ctrl-C, SIGTERM, SIGHUP and SIGPIPE turned into a flag that the renderer's loops poll, so a
// stopped run still removes its temporary files and ends with the shell's status for the signal.
#pragma once

// The number of the signal that asked the run to stop, 0 until one did. A plain int because
// the render loop polls it as one; written only by the handler.
extern volatile int gStopSignal;

// Installs the handlers for SIGINT, SIGTERM, SIGHUP and SIGPIPE. A second signal only sets the flag
// again rather than ending the program at once: tools such as timeout send one to the program and
// one to its process group, and the temporary file must still be removed.
void InstallStopHandlers();

// 128 plus the signal's number, as a shell reports a program the signal ended: 130 for SIGINT,
// 143 for SIGTERM, 129 for SIGHUP, 141 for SIGPIPE.
int StopExitStatus();
