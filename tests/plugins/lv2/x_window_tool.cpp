// Finds the LV2 window inside a host's window on the X display, for the jalv.gtk3 test:
//   x_window_tool shoot PNG   waits for the window to show and paint, and saves a picture of
//                             the host's whole window holding it
//   x_window_tool play NOTE PNG
//                             holds the key of MIDI note NOTE on the window's keyboard with real
//                             input for a few seconds, and saves a picture of the host's window
//                             while it sounds
//   x_window_tool close       asks the host's window to close, as its title bar's button does
// Exit 0 on success, 1 with a message otherwise.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "on_screen_keyboard.h"
#include "window_layout.h"

namespace {

constexpr const char* kUiClass = "kx-vornelle-ui";  // the window's WM_CLASS name
constexpr int kWaitSteps = 300;                     // 100 ms each: thirty seconds
constexpr useconds_t kStepUs = 100 * 1000;
// A played key is held this long, the picture taken this far into it: the host's meter and MIDI
// light show the note by then, and a listener has heard it.
constexpr int kHoldSteps = 40;
constexpr int kPictureStep = 15;
constexpr double kStrikeDepth = 0.9;  // near the key's front edge: a strong note

bool IsUi(Display* d, Window w) {
  XClassHint hint{};
  if (XGetClassHint(d, w, &hint) == 0) return false;
  const bool match = hint.res_name != nullptr && std::strcmp(hint.res_name, kUiClass) == 0;
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return match;
}

// The first viewable window of the class under `w`, depth first; 0 if none.
Window FindUi(Display* d, Window w) {
  XWindowAttributes a;
  if (XGetWindowAttributes(d, w, &a) == 0 || a.map_state != IsViewable) return 0;
  if (IsUi(d, w)) return w;
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) found = FindUi(d, children[i]);
  if (children != nullptr) XFree(children);
  return found;
}

// The window's ancestor that is a child of the root: the host's top-level window.
Window TopLevel(Display* d, Window w) {
  for (;;) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count) == 0) return 0;
    if (children != nullptr) XFree(children);
    if (parent == root) return w;
    w = parent;
  }
}

XImage* Grab(Display* d, Window w, int& width, int& height) {
  XWindowAttributes a;
  XGetWindowAttributes(d, w, &a);
  width = a.width;
  height = a.height;
  return XGetImage(d, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                   AllPlanes, ZPixmap);
}

// The window has painted once it shows more than one colour.
bool Painted(Display* d, Window w) {
  int width = 0, height = 0;
  XImage* image = Grab(d, w, width, height);
  if (image == nullptr) return false;
  const unsigned long first = XGetPixel(image, 0, 0);
  bool more = false;
  for (int y = 0; y < height && !more; y += 2) {
    for (int x = 0; x < width && !more; x += 2) more = XGetPixel(image, x, y) != first;
  }
  XDestroyImage(image);
  return more;
}

bool SavePng(Display* d, Window w, const char* path) {
  int width = 0, height = 0;
  XImage* image = Grab(d, w, width, height);
  if (image == nullptr) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x) row[x] = static_cast<uint32_t>(XGetPixel(image, x, y));
  }
  XDestroyImage(image);
  cairo_surface_mark_dirty(surface);
  const bool ok = cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

Window WaitForUi(Display* d) {
  for (int i = 0; i < kWaitSteps; ++i) {
    const Window ui = FindUi(d, DefaultRootWindow(d));
    if (ui != 0 && Painted(d, ui)) return ui;
    usleep(kStepUs);
  }
  return 0;
}

// The key of `note` pressed, held and released through XTEST, at its place in the window's
// layout at the window's size (the scale read back from it), with a picture in the middle.
bool Play(Display* d, Window ui, int note, const char* png) {
  XWindowAttributes a;
  XGetWindowAttributes(d, ui, &a);
  WindowLayout layout;
  layout.Compute(a.width, a.height, static_cast<double>(a.width) / kDefaultWidth);
  const Rect key = KeyRect(layout.keyboard, note);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(d, ui, DefaultRootWindow(d), static_cast<int>(key.x + key.w / 2),
                        static_cast<int>(key.y + key.h * kStrikeDepth), &x, &y, &child);
  XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
  XTestFakeButtonEvent(d, Button1, True, CurrentTime);
  XSync(d, False);
  bool saved = true;
  for (int i = 0; i < kHoldSteps; ++i) {
    usleep(kStepUs);
    if (i == kPictureStep) saved = SavePng(d, TopLevel(d, ui), png);
  }
  XTestFakeButtonEvent(d, Button1, False, CurrentTime);
  XSync(d, False);
  if (!saved) std::printf("FAIL: cannot write %s\n", png);
  return saved;
}

// What a window manager sends when the title bar's close button is pressed.
void AskToClose(Display* d, Window top) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = top;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, top, False, NoEventMask, &e);
  XSync(d, False);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc >= 2 ? argv[1] : "";
  if (!((command == "shoot" && argc == 3) || (command == "play" && argc == 4) ||
        (command == "close" && argc == 2))) {
    std::fprintf(stderr, "usage: %s shoot PNG | play NOTE PNG | close\n", argv[0]);
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::printf("FAIL: no X display\n");
    return 1;
  }
  const Window ui = WaitForUi(d);
  int status = 0;
  if (ui == 0) {
    std::printf("FAIL: no painted window of class %s appeared within thirty seconds\n", kUiClass);
    status = 1;
  } else if (command == "shoot") {
    // The host lays its window out around ours after it shows: give it a moment to paint.
    usleep(10 * kStepUs);
    if (!SavePng(d, TopLevel(d, ui), argv[2])) {
      std::printf("FAIL: cannot write %s\n", argv[2]);
      status = 1;
    }
  } else if (command == "play") {
    status = Play(d, ui, std::atoi(argv[2]), argv[3]) ? 0 : 1;
  } else {
    AskToClose(d, TopLevel(d, ui));
  }
  XCloseDisplay(d);
  return status;
}
