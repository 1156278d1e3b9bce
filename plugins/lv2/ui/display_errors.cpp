// The error handler of the window's connections, chained in front of the host's.
#include "display_errors.h"

#include <mutex>

namespace {

// Windows of several plug-in instances may live on several threads: the list is guarded.
std::mutex registryLock;
DisplayErrors* registry = nullptr;
// The handler that was installed before ours, handed every error of another display. Kept
// after the last window goes: a handler installed later may still call ours as its previous.
XErrorHandler previousHandler = nullptr;
XIOErrorHandler previousIoHandler = nullptr;
bool installed = false;
bool ioInstalled = false;

DisplayErrors* Find(Display* d) {
  for (DisplayErrors* e = registry; e != nullptr; e = e->next) {
    if (e->display == d) return e;
  }
  return nullptr;
}

int OnError(Display* d, XErrorEvent* event) {
  XErrorHandler forward = nullptr;
  {
    std::lock_guard<std::mutex> lock(registryLock);
    DisplayErrors* own = Find(d);
    if (own != nullptr) {
      ++own->errors;
      if (event->resourceid == own->window) own->windowGone = true;
      return 0;
    }
    forward = previousHandler;
  }
  return forward != nullptr ? forward(d, event) : 0;
}

// A broken connection goes first to the process-wide handler, whose default ends the process,
// then to the display's exit handler, whose default does too. For the window's connection both
// return, and Xlib then makes every call on it do nothing; the host's go to the host's handler.
int OnIoError(Display* d) {
  XIOErrorHandler forward = nullptr;
  {
    std::lock_guard<std::mutex> lock(registryLock);
    DisplayErrors* own = Find(d);
    if (own != nullptr) {
      own->lost = true;
      return 0;
    }
    forward = previousIoHandler;
  }
  return forward != nullptr ? forward(d) : 0;
}

void OnLost(Display* /*d*/, void* /*data*/) {}

}  // namespace

void DisplayErrors::Watch(Display* d) {
  display = d;
  window = 0;
  errors = 0;
  windowGone = false;
  lost = false;
  XSetIOErrorExitHandler(d, OnLost, nullptr);
  std::lock_guard<std::mutex> lock(registryLock);
  next = registry;
  registry = this;
  if (!installed) {
    previousHandler = XSetErrorHandler(OnError);
    installed = true;
  }
  if (!ioInstalled) {
    previousIoHandler = XSetIOErrorHandler(OnIoError);
    ioInstalled = true;
  }
}

void DisplayErrors::Forget() {
  std::lock_guard<std::mutex> lock(registryLock);
  for (DisplayErrors** e = &registry; *e != nullptr; e = &(*e)->next) {
    if (*e == this) {
      *e = next;
      break;
    }
  }
  if (registry != nullptr) return;
  // A handler installed after ours stays, and ours stays in its chain, still handing on what
  // is not the window's: installing ours again would make the two call each other.
  if (installed) {
    const XErrorHandler current = XSetErrorHandler(previousHandler);
    installed = current != OnError;
    if (installed) XSetErrorHandler(current);
  }
  if (ioInstalled) {
    const XIOErrorHandler current = XSetIOErrorHandler(previousIoHandler);
    ioInstalled = current != OnIoError;
    if (ioInstalled) XSetIOErrorHandler(current);
  }
}
