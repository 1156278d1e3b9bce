// Keeps the X errors of the window's own connections away from the host: process-wide Xlib
// handlers (protocol errors, a broken connection) that take what comes from registered displays
// and hand everything else to the ones they replaced, so a lost X server ends no host process.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

// One of the window's connections, registered while the window lives. Plain data, owned by the
// window; the handler only sets its fields.
struct DisplayErrors {
  Display* display;
  XID window;           // the window whose errors say it is gone
  int32_t errors;       // X errors the server reported on this connection since Watch
  bool windowGone;      // one of them named `window`
  bool lost;            // the connection to the X server is gone
  DisplayErrors* next;  // the registry's list, for the handler

  // Registers `d`; the first registration installs the handler. Call on the thread that
  // calls Xlib for `d`, before its first request.
  void Watch(Display* d);
  // Unregisters it; the last one restores the handler that was there before, unless another
  // was installed since (that one stays).
  void Forget();
};
