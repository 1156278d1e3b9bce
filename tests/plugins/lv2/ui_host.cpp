// The LV2 window's test host: lilv to find the UI, dlopen to load it, XTEST for the input.
#include "ui_host.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo.h>
#include <dlfcn.h>
#include <lilv/lilv.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <unistd.h>

#include <cstring>

#include "lv2_ports.h"

namespace {

// The parent's size: room around the window for drags that leave it.
constexpr unsigned int kParentWidth = 1000;
constexpr unsigned int kParentHeight = 700;
// Idle calls and the pause between them: the window's events arrive within the first; the
// rest cover a server that is slow to hand them over.
constexpr int kIdleRounds = 4;
constexpr useconds_t kIdlePauseUs = 2000;

// `value`'s bytes into `to`; returns their count.
template <typename T>
uint32_t Store(unsigned char (&to)[8], T value) {
  // The option buffers are eight bytes, so a wider type is refused at compile time instead of
  // overrunning them.
  static_assert(sizeof(T) <= 8);
  std::memcpy(to, &value, sizeof value);
  return sizeof value;
}

// An empty problem means binary holds a path to load; otherwise problem says which step of the
// search failed.
struct FoundUi {
  std::string binary;  // the UI's shared object, as the bundle's Turtle names it
  std::string problem;
};

// The world is loaded once and kept: lilv's world is costly and the tests open many windows.
const FoundUi& FindUi() {
  // The lambda runs on the first call only, so a failed search is remembered too and later hosts
  // report the same problem.
  static const FoundUi found = [] {
    FoundUi f;
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all(world);
    LilvNode* pluginUri = lilv_new_uri(world, kPluginUri);
    LilvNode* x11 = lilv_new_uri(world, LV2_UI__X11UI);
    const LilvPlugin* plugin =
        lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), pluginUri);
    LilvUIs* uis = plugin != nullptr ? lilv_plugin_get_uis(plugin) : nullptr;
    if (plugin == nullptr) f.problem = "lilv does not find the plug-in on LV2_PATH";
    LILV_FOREACH(uis, i, uis) {
      const LilvUI* ui = lilv_uis_get(uis, i);
      if (std::strcmp(lilv_node_as_uri(lilv_ui_get_uri(ui)), kUiUri) != 0) continue;
      if (!lilv_ui_is_a(ui, x11)) continue;
      // lilv allocates the parsed path, so it is copied into the string before lilv_free gives it
      // back.
      char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
      f.binary = path;
      lilv_free(path);
    }
    // A missing plug-in also leaves binary empty; the second test keeps its more exact message.
    if (f.binary.empty() && f.problem.empty()) f.problem = "the plug-in declares no X11 UI";
    lilv_uis_free(uis);
    lilv_node_free(x11);
    lilv_node_free(pluginUri);
    lilv_world_free(world);
    return f;
  }();
  return found;
}

}  // namespace

Display* UiHost::OpenDisplay() { return XOpenDisplay(nullptr); }

// Each failure sets problem and returns with handle still null, which is what Ok() reads. The
// destructor copes with a host that stopped at any of these steps. The display is borrowed and
// stays open after the host goes.
UiHost::UiHost(Display* d, UiHostOptions o) : display(d) {
  const FoundUi& found = FindUi();
  if (!found.problem.empty()) {
    problem = found.problem;
    return;
  }
  // RTLD_NOW makes an unresolved symbol fail here, with a dlerror text, and not later in the
  // middle of a test.
  library = dlopen(found.binary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    problem = dlerror();
    return;
  }
  using DescriptorFunction = const LV2UI_Descriptor* (*)(uint32_t);
  auto entry = reinterpret_cast<DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
  descriptor = entry != nullptr ? entry(0) : nullptr;
  if (descriptor == nullptr || std::strcmp(descriptor->URI, kUiUri) != 0) {
    problem = "lv2ui_descriptor(0) is not the window";
    return;
  }
  idle =
      static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
  resize = static_cast<const LV2UI_Resize*>(descriptor->extension_data(LV2_UI__resize));

  const int screen = DefaultScreen(display);
  parent = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kParentWidth,
                               kParentHeight, 0, 0, 0);
  XMapRaised(display, parent);
  // The server must have created the parent before its id is handed over: a UI with its own X
  // connection could otherwise name a window that does not exist yet.
  XSync(display, False);

  // The callbacks are captureless lambdas, as C function pointers require, so the host travels in
  // the handle. Both structs are members and stay valid for as long as the window may call them.
  map.handle = this;
  map.map = [](LV2_URID_Map_Handle h, const char* uri) {
    return static_cast<UiHost*>(h)->Map(uri);
  };
  hostResize.handle = this;
  // The request is only recorded and answered with 0, success; nothing is resized here.
  hostResize.ui_resize = [](LV2UI_Feature_Handle h, int width, int height) {
    static_cast<UiHost*>(h)->sizeRequests.emplace_back(width, height);
    return 0;
  };
  int n = 0;
  if (o.rate > 0.0) {
    uint32_t size = 0;
    const std::string type = o.rateType;
    if (type == LV2_ATOM__Double) {
      size = Store(rateValue, o.rate);
    } else if (type == LV2_ATOM__Int) {
      // The cast drops a fraction: 44100.5 is offered as 44100.
      size = Store(rateValue, static_cast<int32_t>(o.rate));
    } else if (type == LV2_ATOM__Long) {
      size = Store(rateValue, static_cast<int64_t>(o.rate));
    } else {
      size = Store(rateValue, static_cast<float>(o.rate));
    }
    options[n++] = {LV2_OPTIONS_INSTANCE, 0,        Map(LV2_PARAMETERS__sampleRate), size,
                    Map(o.rateType),      rateValue};
  }
  if (o.scale > 0.0) {
    scaleValue = static_cast<float>(o.scale);
    scale = o.scale;
    options[n++] = {LV2_OPTIONS_INSTANCE, 0,          Map(LV2_UI__scaleFactor), sizeof(float),
                    Map(LV2_ATOM__Float), &scaleValue};
  }
  // The zeroed entry ends the list. With both rate and scale given it lands at index 2, the last
  // of the three slots.
  options[n] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};

  const Window given = o.parentId != 0 ? o.parentId : parent;
  const LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(given)};
  const LV2_Feature mapFeature{LV2_URID__map, &map};
  const LV2_Feature resizeFeature{LV2_UI__resize, &hostResize};
  const LV2_Feature optionsFeature{LV2_OPTIONS__options, options};
  const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
  const LV2_Feature* all[] = {&parentFeature,  &mapFeature,  &resizeFeature,
                              &optionsFeature, &idleFeature, nullptr};
  // Without the map, no options either: their keys are URIDs.
  const LV2_Feature* unmapped[] = {&parentFeature, &resizeFeature, &idleFeature, nullptr};
  LV2UI_Widget w = nullptr;
  // The controller is the host itself, passed to instantiate below. Take does not use handle, so a
  // write made during instantiate, before handle is set, is recorded as well.
  auto write = [](LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format,
                  const void* buffer) {
    static_cast<UiHost*>(const_cast<void*>(c))->Take(port, size, format, buffer);
  };
  handle =
      descriptor->instantiate(descriptor, kPluginUri, "", write, this, &w, o.map ? all : unmapped);
  if (handle == nullptr) {
    problem = "instantiate returned null";
    return;
  }
  // An X11 UI returns its window id in the widget pointer, not an address.
  widget = static_cast<Window>(reinterpret_cast<uintptr_t>(w));
  int width = 0, height = 0;
  Size(width, height);
  // Without the host's scale the window takes the X server's: read back from its size.
  if (o.scale <= 0.0) scale = static_cast<double>(width) / kDefaultWidth;
  // MIDI leaves the window as an atom whose protocol and type are URIDs, so the layout's keyboard
  // flag follows whether the map was offered.
  keyboard = o.map;
  layout.Compute(width, height, scale, keyboard);
  Idle();
}

// Sorts a write three ways: format 0 with a float's size is a control value, a three-byte MIDI
// atom on the MIDI input is a message, and the rest is counted as strange.
void UiHost::Take(uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
  if (format == 0 && size == sizeof(float) && port != kPortMidiIn) {
    float value = 0.0f;
    std::memcpy(&value, buffer, sizeof value);
    writes.push_back({port, value});
    return;
  }
  const auto* atom = static_cast<const LV2_Atom*>(buffer);
  // The size is tested before the atom is read, so a shorter buffer is not dereferenced. The atom
  // header takes 8 bytes, so a MIDI write is 8 + 3 = 11 bytes, while atom->size counts the body's
  // 3 alone.
  if (port == kPortMidiIn && format == Map(LV2_ATOM__eventTransfer) &&
      size == sizeof(LV2_Atom) + 3 && atom->size == 3 && atom->type == Map(LV2_MIDI__MidiEvent)) {
    MidiMessage m;
    std::memcpy(m.data(), atom + 1, m.size());
    midi.push_back(m);
    return;
  }
  ++strangeWrites;
}

// Clearing handle makes a second call, such as the destructor's, do nothing, and makes Idle skip
// the window.
void UiHost::Close() {
  if (handle != nullptr) descriptor->cleanup(handle);
  handle = nullptr;
}

// The order matters: cleanup runs code from the library and may still touch the parent, so the
// window goes first, then the parent, and dlclose comes last.
UiHost::~UiHost() {
  Close();
  if (parent != 0) XDestroyWindow(display, parent);
  XSync(display, False);
  if (library != nullptr) dlclose(library);
}

// A URI's id is its place in uris plus one, because 0 is not a valid URID: the first gets 1, the
// second 2, and a repeat gets its earlier id. Entries must not be removed or reordered, since the
// window may keep the ids.
LV2_URID UiHost::Map(const char* uri) {
  for (size_t i = 0; i < uris.size(); ++i) {
    if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
  }
  uris.emplace_back(uri);
  return static_cast<LV2_URID>(uris.size());
}

void UiHost::SetPort(uint32_t port, float value) {
  descriptor->port_event(handle, port, sizeof value, 0, &value);
}

void UiHost::Idle() {
  // Sends the requests still queued on this connection, XTEST input included, and waits for the
  // server to process them before the window looks for events.
  XSync(display, False);
  for (int i = 0; i < kIdleRounds; ++i) {
    if (idle != nullptr && handle != nullptr) idle->idle(handle);
    usleep(kIdlePauseUs);
  }
}

// A return of 0 means the window accepted the size. On a refusal the layout keeps describing the
// old one.
bool UiHost::ResizeTo(int width, int height) {
  if (resize == nullptr) return false;
  const bool took = resize->ui_resize(handle, width, height) == 0;
  Idle();
  if (took) layout.Compute(width, height, scale, keyboard);
  return took;
}

// The layout is computed from the size asked for, not read back, and the scale stays as it was at
// opening.
void UiHost::ResizeWindow(int width, int height) {
  XResizeWindow(display, widget, static_cast<unsigned>(width), static_cast<unsigned>(height));
  Idle();
  layout.Compute(width, height, scale, keyboard);
}

// XTEST moves the pointer in root coordinates, so the server translates the point first. Fractions
// are cut: 10.7 becomes 10.
void UiHost::MoveTo(double x, double y) {
  int rootX = 0, rootY = 0;
  Window child;
  XTranslateCoordinates(display, widget, RootWindow(display, DefaultScreen(display)),
                        static_cast<int>(x), static_cast<int>(y), &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
  Idle();
}

// The button acts wherever the pointer is, so MoveTo must come first.
void UiHost::Press(unsigned int button) {
  XTestFakeButtonEvent(display, button, True, CurrentTime);
  Idle();
}

void UiHost::Release(unsigned int button) {
  XTestFakeButtonEvent(display, button, False, CurrentTime);
  Idle();
}

void UiHost::Click(double x, double y) {
  MoveTo(x, y);
  Press(Button1);
  Release(Button1);
}

// A keycode names a key without its modifiers: a shifted character needs Shift held by a call of
// its own. The key goes to the window with the focus.
void UiHost::HoldKey(unsigned long keysym, bool down) {
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), down ? True : False, CurrentTime);
  Idle();
}

void UiHost::TapKey(unsigned long keysym) {
  HoldKey(keysym, true);
  HoldKey(keysym, false);
}

void UiHost::Focus() {
  XSetInputFocus(display, widget, RevertToParent, CurrentTime);
  Idle();
}

void UiHost::Unfocus() {
  XSetInputFocus(display, parent, RevertToParent, CurrentTime);
  Idle();
}

// XFlush sends the request without waiting for an answer, which XSync would do, so the first idle
// call can run ahead of the news. Zeroing parent keeps the destructor from destroying it twice.
void UiHost::DestroyParent() {
  XDestroyWindow(display, parent);
  XFlush(display);
  parent = 0;
  if (idle != nullptr) idle->idle(handle);
  Idle();
}

// Neither Idle nor the layout follows here, so layout still holds the previous size afterwards.
int UiHost::ResizeWithInterfaceHandle(int width, int height) {
  return resize != nullptr ? resize->ui_resize(resize->handle, width, height) : -1;
}

void UiHost::Size(int& width, int& height) {
  XWindowAttributes a;
  XGetWindowAttributes(display, widget, &a);
  width = a.width;
  height = a.height;
}

// The rectangle must lie inside the window, or the X server answers with an error. Pixel (x, y)
// ends up at y * width + x.
std::vector<uint32_t> UiHost::Pixels(const Rect& r) {
  std::vector<uint32_t> pixels;
  XImage* image =
      XGetImage(display, widget, static_cast<int>(r.x), static_cast<int>(r.y),
                static_cast<unsigned>(r.w), static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)));
    }
  }
  XDestroyImage(image);
  return pixels;
}

bool UiHost::SavePng(const std::string& path) {
  int width = 0, height = 0;
  Size(width, height);
  const std::vector<uint32_t> pixels = Pixels(Rect{0, 0, double(width), double(height)});
  // A failed grab gives an empty vector; stopping here keeps the row copies within the pixels.
  if (pixels.size() != size_t(width) * size_t(height)) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  cairo_surface_flush(surface);
  for (int y = 0; y < height; ++y) {
    // Rows are copied one at a time because cairo sets its own stride; each RGB24 pixel takes four
    // bytes.
    std::memcpy(data + y * stride, &pixels[size_t(y) * size_t(width)], size_t(width) * 4);
  }
  cairo_surface_mark_dirty(surface);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}
