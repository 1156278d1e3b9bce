// Ctrl-C and SIGTERM turned into a flag that the renderer's loops poll, so a stopped run still
// removes its temporary files and ends with the shell's status for the signal.
#pragma once

// The number of the signal that asked the run to stop, 0 until one did. A plain int because
// the render loop polls it as one; written only by the handler.
extern volatile int gStopSignal;

// Installs the handlers for SIGINT and SIGTERM. Each handles one signal: a second one ends the
// program at once, for a user who presses Ctrl-C again while a step that cannot poll runs.
void InstallStopHandlers();

// 128 plus the signal's number, as a shell reports a program the signal ended: 130 for SIGINT,
// 143 for SIGTERM.
int StopExitStatus();
