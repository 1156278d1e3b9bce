// The LV2 instrument's window: an X11 UI drawn with Cairo on Xlib, speaking to the plug-in only
// through its ports. Only lv2ui_descriptor leaves the shared object (ui_exports.map).
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "context_menu.h"
#include "control_panel.h"
#include "display_errors.h"
#include "lv2/atom/atom.h"
#include "lv2/midi/midi.h"
#include "lv2/options/options.h"
#include "lv2/parameters/parameters.h"
#include "lv2/ui/ui.h"
#include "lv2/urid/urid.h"
#include "lv2_ports.h"
#include "number_entry.h"
#include "on_screen_keyboard.h"
#include "picture/played_period.h"
#include "value_texts.h"
#include "window_layout.h"
#include "window_painter.h"

namespace {

// The X events the window takes.
constexpr long kEventMask = ExposureMask | StructureNotifyMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | LeaveWindowMask | KeyPressMask |
                            FocusChangeMask;
// X's wheel buttons, and the button that opens a control's menu.
constexpr unsigned int kWheelUp = Button4;
constexpr unsigned int kWheelDown = Button5;
constexpr unsigned int kMenuButton = Button3;
// Either modifier turns on fine mode for the drag and the wheel.
constexpr unsigned int kFineMask = ShiftMask | ControlMask;
// How long the MIDI light shows a note, and the clip light a peak at full scale, in ms.
constexpr int64_t kActivityFlashMs = 150;
constexpr int64_t kClipHoldMs = 1500;
// The toolkits' screen density at scale 1, dots per inch, and the largest scale a screen has.
constexpr double kBaseDpi = 96.0;
constexpr double kLargestScale = 8.0;
constexpr uint8_t kMidiChannel = 0;  // channel 1

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct UiWindow {
  LV2UI_Write_Function write;
  LV2UI_Controller controller;
  const LV2UI_Resize* hostResize;  // the host's, to ask for a size; null where it has none
  // For the keyboard's notes, from the host's map; 0 where the host has none (no keyboard).
  LV2_URID eventTransfer;
  LV2_URID midiEvent;

  Display* display;
  DisplayErrors errors;  // the connection's X errors, kept from the host's handler
  Window window;
  cairo_surface_t* surface;  // the window's
  // The picture is drawn here and copied to the window whole, so a redraw never flickers, and
  // no text is drawn on the window itself: Cairo keeps the glyphs it sends to an X server past
  // the connection's end.
  cairo_surface_t* image;
  int32_t width, height;  // pixels

  ControlPanel panel;
  ValueTexts texts;
  WindowLayout layout;
  NumberEntry entry;
  ContextMenu menu;
  bool presetMenuOpen;
  Hover hover;
  int32_t hoverIndex;
  int32_t heldKey;  // the keyboard's sounding note, or kNoKey

  float levelDb;              // the level port's latest value, dBFS
  float activity;             // the activity port's latest count; NaN before the first
  int64_t activityUntil;      // NowMs() until which the MIDI light shows
  int64_t clipUntil;          // the same for the clip light
  bool activityLit, clipLit;  // as last painted

  bool periodStale;  // a wave parameter moved since the period was computed
  bool dirty;        // the window needs painting
  bool destroyed;    // the host destroyed its parent window, and ours with it, or the X
                     // server went away
  PlayedPeriod period;
};

// What the host's options say: the session's rate and the screen's scale factor.
struct HostOptions {
  int32_t rate = 0;    // 0: none given
  double scale = 0.0;  // 0: none given
};

// An option's number, whichever of the atom's number types the host chose; 0 for another.
double OptionNumber(const LV2_Options_Option& o, const LV2_URID_Map& map) {
  if (o.value == nullptr) return 0.0;
  if (o.type == map.map(map.handle, LV2_ATOM__Float) && o.size == sizeof(float))
    return *static_cast<const float*>(o.value);
  if (o.type == map.map(map.handle, LV2_ATOM__Double) && o.size == sizeof(double))
    return *static_cast<const double*>(o.value);
  if (o.type == map.map(map.handle, LV2_ATOM__Int) && o.size == sizeof(int32_t))
    return *static_cast<const int32_t*>(o.value);
  if (o.type == map.map(map.handle, LV2_ATOM__Long) && o.size == sizeof(int64_t))
    return static_cast<double>(*static_cast<const int64_t*>(o.value));
  return 0.0;
}

HostOptions ReadOptions(const LV2_Options_Option* options, const LV2_URID_Map* map) {
  // The machine formats its texts at any rate of 1 Hz or more; beyond this no rate is a count.
  constexpr double kLargestRate = 2147483647.0;
  HostOptions result;
  if (options == nullptr || map == nullptr) return result;
  const LV2_URID rateKey = map->map(map->handle, LV2_PARAMETERS__sampleRate);
  const LV2_URID scaleKey = map->map(map->handle, LV2_UI__scaleFactor);
  for (const LV2_Options_Option* o = options; o->key != 0; ++o) {
    const double v = OptionNumber(*o, *map);
    if (o->key == rateKey && v >= 1.0 && v <= kLargestRate) {
      result.rate = static_cast<int32_t>(std::lround(v));
    } else if (o->key == scaleKey && v > 0.0 && v <= kLargestScale) {
      result.scale = v;
    }
  }
  return result;
}

// The scale the X server's Xft.dpi resource asks for, as toolkits read it where no host gives
// a scale (jalv.gtk3 gives none); 1 where it names none.
double ServerScale(Display* display) {
  const char* resources = XResourceManagerString(display);
  if (resources == nullptr) return 1.0;
  XrmInitialize();
  XrmDatabase db = XrmGetStringDatabase(resources);
  char* type = nullptr;
  XrmValue value{};
  double dpi = 0.0;
  if (db != nullptr && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) != 0 &&
      value.addr != nullptr) {
    // Read by hand, as typed values are: a host's locale must not turn "192.0" into 192 or
    // nothing, and the C++ library's own reader would need a newer runtime than the bundle's.
    bool seconds = false;
    if (!ParseQuantity(static_cast<const char*>(value.addr), dpi, seconds)) dpi = 0.0;
  }
  if (db != nullptr) XrmDestroyDatabase(db);
  const double scale = dpi / kBaseDpi;
  return scale > 0.0 && scale <= kLargestScale ? scale : 1.0;
}

void WritePort(UiWindow& w, int32_t control) {
  const float value = static_cast<float>(w.panel.values[control]);
  w.write(w.controller, static_cast<uint32_t>(control), sizeof value, 0, &value);
}

// After a control moved: the port written, the picture redrawn (computed anew if it is one
// of the four parameters that make the wave).
void Changed(UiWindow& w, int32_t control, bool write) {
  if (write) WritePort(w, control);
  if (control <= kParamShape) w.periodStale = true;
  w.dirty = true;
}

void SetControl(UiWindow& w, int32_t control, int32_t value) {
  if (w.panel.Set(control, value)) Changed(w, control, true);
}

void ApplyPreset(UiWindow& w, int32_t preset) {
  w.panel.ChoosePreset(preset);
  // All six written: the plug-in may hold other values than the window shows only if the host
  // lost a write, and a preset is where that should end.
  for (uint32_t i = 0; i < kControlPorts; ++i) Changed(w, static_cast<int32_t>(i), true);
}

// A MIDI message to the plug-in's input, as an atom the host passes on (ui:eventTransfer).
void SendMidi(UiWindow& w, uint8_t status, uint8_t note, uint8_t velocity) {
  struct {
    LV2_Atom atom;
    uint8_t message[3];
  } event{};
  event.atom.size = sizeof event.message;
  event.atom.type = w.midiEvent;
  event.message[0] = static_cast<uint8_t>(status | kMidiChannel);
  event.message[1] = note;
  event.message[2] = velocity;
  w.write(w.controller, kPortMidiIn, sizeof(LV2_Atom) + sizeof event.message, w.eventTransfer,
          &event);
}

void ReleaseKey(UiWindow& w) {
  if (w.heldKey == kNoKey) return;
  SendMidi(w, LV2_MIDI_MSG_NOTE_OFF, static_cast<uint8_t>(w.heldKey), 0);
  w.heldKey = kNoKey;
  w.dirty = true;
}

void StrikeKey(UiWindow& w, int32_t note, double y) {
  ReleaseKey(w);
  const int32_t velocity = VelocityAt(w.layout.keyboard, note, y);
  SendMidi(w, LV2_MIDI_MSG_NOTE_ON, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity));
  w.heldKey = note;
  w.dirty = true;
}

void Resized(UiWindow& w, int32_t width, int32_t height) {
  if (width == w.width && height == w.height) return;
  w.width = width;
  w.height = height;
  cairo_xlib_surface_set_size(w.surface, width, height);
  cairo_surface_destroy(w.image);
  w.image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  w.layout.Compute(width, height, w.layout.scale, w.layout.keyboardShown);
  w.menu.Close();
  w.dirty = true;
}

void Paint(UiWindow& w) {
  if (w.periodStale) {
    const int32_t* v = w.panel.values;
    ComputePlayedPeriod(v[kParamWaveform], v[kParamStrength], v[kParamLowpass], v[kParamShape],
                        w.period);
    w.periodStale = false;
  }
  const WindowView view{&w.layout, &w.panel,         &w.texts,     &w.period,    &w.entry,
                        &w.menu,   w.presetMenuOpen, w.hover,      w.hoverIndex, w.heldKey,
                        w.levelDb, w.clipLit,        w.activityLit};
  cairo_t* picture = cairo_create(w.image);
  PaintWindow(picture, view);
  cairo_destroy(picture);
  cairo_t* cr = cairo_create(w.surface);
  cairo_set_source_surface(cr, w.image, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(w.surface);
  // Done when idle returns: a host (or a test) reading the window then sees this picture.
  XSync(w.display, False);
  w.dirty = false;
}

void OpenEntry(UiWindow& w, int32_t control) {
  char text[kValueTextSize];
  w.texts.Text(control, w.panel.values[control], text);
  w.entry.Open(control, text);
  w.menu.Close();
  w.dirty = true;
}

// Enter in the field: the nearest value set and the field closed; text without a number
// leaves it open to be mended.
void CommitEntry(UiWindow& w) {
  int32_t value = 0;
  if (!NearestValue(w.texts, w.entry.control, w.entry.text, value)) return;
  const int32_t control = w.entry.control;
  w.entry.Close();
  SetControl(w, control, value);
  w.dirty = true;
}

void ChooseMenuRow(UiWindow& w, int32_t row) {
  const int32_t control = w.menu.control;
  const int32_t action = w.menu.actions[row];
  w.menu.Close();
  if (action == kTypeValueRow) {
    OpenEntry(w, control);
  } else {
    SetControl(w, control, action);
  }
  w.dirty = true;
}

// What the pointer is over, the open menus first.
void UpdateHover(UiWindow& w, double x, double y) {
  Hover hover = Hover::kNothing;
  int32_t index = 0;
  const WindowLayout& l = w.layout;
  int32_t found = w.menu.RowAt(l, x, y);
  if (found >= 0) {
    hover = Hover::kMenuRow;
    index = found;
  } else if (w.presetMenuOpen && (found = l.PresetAt(x, y)) >= 0) {
    hover = Hover::kPresetRow;
    index = found;
  } else if (l.presetButton.Contains(x, y)) {
    hover = Hover::kPresetButton;
  } else if ((found = l.ControlAt(x, y)) != kNoControl) {
    hover = Hover::kControl;
    index = found;
  } else if (l.keyboardShown && (found = KeyAt(l.keyboard, x, y)) != kNoKey) {
    hover = Hover::kKeyboard;
    index = found;
  } else if (l.activity.Contains(x, y)) {
    hover = Hover::kActivity;
  } else if (l.meter.Contains(x, y) || l.clip.Contains(x, y)) {
    hover = Hover::kMeter;
  } else if (l.period.Contains(x, y) || l.harmonics.Contains(x, y)) {
    hover = Hover::kPicture;
    index = l.period.Contains(x, y) ? 0 : 1;
  }
  if (hover == w.hover && index == w.hoverIndex) return;
  w.hover = hover;
  w.hoverIndex = index;
  w.dirty = true;
}

void OnButtonPress(UiWindow& w, const XButtonEvent& e) {
  const bool fine = (e.state & kFineMask) != 0;
  w.dirty = true;
  if (e.button == kWheelUp || e.button == kWheelDown) {
    const int32_t control = w.layout.ControlAt(e.x, e.y);
    if (w.panel.Wheel(control, e.button == kWheelUp ? 1 : -1, fine)) Changed(w, control, true);
    return;
  }
  if (e.button != Button1 && e.button != kMenuButton) return;
  // Keys go to the window that was clicked, also inside a host's window.
  XSetInputFocus(w.display, w.window, RevertToParent, e.time);
  // An open menu takes the click: a row acts, anywhere else closes it.
  if (w.menu.IsOpen()) {
    const int32_t row = w.menu.RowAt(w.layout, e.x, e.y);
    if (row >= 0 && e.button == Button1) {
      ChooseMenuRow(w, row);
      return;
    }
    w.menu.Close();
    if (e.button == Button1) return;
  }
  if (w.presetMenuOpen) {
    const int32_t preset = w.layout.PresetAt(e.x, e.y);
    if (preset >= 0 && e.button == Button1) ApplyPreset(w, preset);
    w.presetMenuOpen = false;
    return;
  }
  // A click beside the field cancels it.
  if (w.entry.IsOpen() && !w.layout.values[w.entry.control].Contains(e.x, e.y)) w.entry.Close();
  const int32_t control = w.layout.ControlAt(e.x, e.y);
  if (e.button == kMenuButton) {
    if (control == kNoControl) return;
    w.panel.focus = control;
    w.menu.Open(control, e.x, e.y, w.texts);
    UpdateHover(w, e.x, e.y);
    return;
  }
  if (w.layout.presetButton.Contains(e.x, e.y)) {
    w.presetMenuOpen = true;
    return;
  }
  if (w.layout.keyboardShown) {
    const int32_t note = KeyAt(w.layout.keyboard, e.x, e.y);
    if (note != kNoKey) {
      StrikeKey(w, note, e.y);
      return;
    }
  }
  if (w.entry.IsOpen()) return;  // a click inside the field
  if (w.panel.Press(control, e.y, e.time, fine)) OpenEntry(w, control);
}

void OnMotion(UiWindow& w, XMotionEvent e) {
  // Only the latest position matters: skip the motions queued behind this one.
  XEvent next;
  while (XCheckTypedWindowEvent(w.display, w.window, MotionNotify, &next)) e = next.xmotion;
  UpdateHover(w, e.x, e.y);
  // A held key sounds while the pointer stays on it.
  if (w.heldKey != kNoKey && KeyAt(w.layout.keyboard, e.x, e.y) != w.heldKey) ReleaseKey(w);
  if ((e.state & Button1Mask) == 0) return;
  const int32_t control = w.panel.dragControl;
  if (w.panel.Drag(e.y, (e.state & kFineMask) != 0, w.layout.scale)) Changed(w, control, true);
}

// Keys while the field is open: Enter sets, Escape cancels, Backspace erases, the rest types.
void OnEntryKey(UiWindow& w, XKeyEvent& e, KeySym sym) {
  switch (sym) {
    case XK_Return:
    case XK_KP_Enter:
      CommitEntry(w);
      return;
    case XK_Escape:
      w.entry.Close();
      return;
    case XK_BackSpace:
      w.entry.Erase();
      return;
    default:
      break;
  }
  char typed[8];
  KeySym ignored;
  const int count = XLookupString(&e, typed, sizeof typed, &ignored, nullptr);
  for (int i = 0; i < count; ++i) w.entry.Type(typed[i]);
}

// Keys while a control's menu is open: Up and Down move along its rows, Enter chooses one,
// Escape closes it.
void OnMenuKey(UiWindow& w, KeySym sym) {
  const int32_t row = w.hover == Hover::kMenuRow ? w.hoverIndex : -1;
  switch (sym) {
    case XK_Up:
      w.hover = Hover::kMenuRow;
      w.hoverIndex = row <= 0 ? w.menu.rows - 1 : row - 1;
      return;
    case XK_Down:
      w.hover = Hover::kMenuRow;
      w.hoverIndex = row < 0 || row + 1 >= w.menu.rows ? 0 : row + 1;
      return;
    case XK_Return:
    case XK_KP_Enter:
      if (row >= 0) ChooseMenuRow(w, row);
      return;
    case XK_Escape:
      w.menu.Close();
      return;
    default:
      return;
  }
}

void OnKeyPress(UiWindow& w, XKeyEvent& e) {
  const KeySym sym = XLookupKeysym(&e, 0);
  const bool shift = (e.state & ShiftMask) != 0;
  w.dirty = true;
  if (w.entry.IsOpen()) {
    OnEntryKey(w, e, sym);
    return;
  }
  if (w.menu.IsOpen()) {
    OnMenuKey(w, sym);
    return;
  }
  const int32_t focus = w.panel.focus;
  Key key = Key::kOther;
  switch (sym) {
    case XK_Up:
      key = Key::kUp;
      break;
    case XK_Down:
      key = Key::kDown;
      break;
    case XK_Left:
      key = Key::kLeft;
      break;
    case XK_Right:
      key = Key::kRight;
      break;
    case XK_Tab:
      key = shift ? Key::kPrevious : Key::kNext;
      break;
    case XK_ISO_Left_Tab:
      key = Key::kPrevious;
      break;
    case XK_Escape:
      w.presetMenuOpen = false;
      break;
    case XK_Return:
    case XK_KP_Enter:
      if (focus != kNoControl) OpenEntry(w, focus);
      return;
    case XK_Menu:
    case XK_F10:  // Shift-F10, as toolkits take it, or the menu key
      if (focus != kNoControl && (sym == XK_Menu || shift)) {
        const Rect& dial = w.layout.dials[focus];
        w.menu.Open(focus, dial.x + dial.w / 2, dial.y + dial.h / 2, w.texts);
        w.hover = Hover::kMenuRow;
        w.hoverIndex = 0;
      }
      return;
    default:
      break;
  }
  if (w.panel.Keystroke(key)) Changed(w, w.panel.focus, true);
}

void HandleEvent(UiWindow& w, XEvent& e) {
  switch (e.type) {
    case Expose:
      if (e.xexpose.count == 0) w.dirty = true;
      break;
    case DestroyNotify:
      if (e.xdestroywindow.window == w.window) w.destroyed = true;
      break;
    case ConfigureNotify:
      Resized(w, e.xconfigure.width, e.xconfigure.height);
      break;
    case ButtonPress:
      OnButtonPress(w, e.xbutton);
      break;
    case ButtonRelease:
      if (e.xbutton.button == Button1) {
        w.panel.Release();
        ReleaseKey(w);
      }
      break;
    case MotionNotify:
      OnMotion(w, e.xmotion);
      break;
    case LeaveNotify:
      // During a press the pointer is the window's still and its motions say where it is.
      if (e.xcrossing.mode == NotifyNormal && (e.xcrossing.state & Button1Mask) == 0) {
        w.hover = Hover::kNothing;
        w.dirty = true;
      }
      break;
    case FocusOut:
      // NotifyPointer is no loss: the focus left an ancestor that lent the window its keys
      // (the host's window, as the window takes the focus on a click); NotifyInferior went
      // to a child, and the window has none.
      if (e.xfocus.detail != NotifyPointer && e.xfocus.detail != NotifyInferior) ReleaseKey(w);
      break;
    case KeyPress:
      OnKeyPress(w, e.xkey);
      break;
    default:
      break;
  }
}

// Whether the window is gone: destroyed with its parent, or the server with it. Two round
// trips first, so that the news of a parent the host has just destroyed has arrived: the server
// may answer the first before it has read the host's request, but by the second it has served
// every request that was waiting. An error on the window's own requests (the window went
// between the round trips and a drawing) says so too, to the window's own handler.
bool Gone(UiWindow& w) {
  if (!w.destroyed && !w.errors.lost) {
    XSync(w.display, False);
    XSync(w.display, False);
    XEvent e;
    while (XCheckTypedWindowEvent(w.display, w.window, DestroyNotify, &e)) w.destroyed = true;
  }
  if (w.errors.windowGone || w.errors.lost) w.destroyed = true;
  return w.destroyed;
}

void Destroy(UiWindow* w) {
  if (w->surface != nullptr) cairo_surface_destroy(w->surface);
  if (w->image != nullptr) cairo_surface_destroy(w->image);
  // Closing the connection destroys the window with it. An explicit XDestroyWindow would be an
  // error where the host destroyed its parent window (and with it ours) before cleaning up.
  if (w->display != nullptr) {
    XCloseDisplay(w->display);
    w->errors.Forget();
  }
  w->texts.Destroy();
  delete w;
}

// Called by the host on its UI thread. Opens a connection of the window's own to the X server
// (the host's display, from DISPLAY) and a window inside the host's parent window, or a window
// of its own where the host gives none. Null where the X server cannot be reached, the parent
// is no window, or the heap refuses. The keyboard is shown where the host maps URIDs, which
// its notes need.
LV2UI_Handle Instantiate(const LV2UI_Descriptor* /*descriptor*/, const char* /*pluginUri*/,
                         const char* /*bundlePath*/, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features) {
  void* parent = nullptr;
  const LV2UI_Resize* resize = nullptr;
  const LV2_Options_Option* options = nullptr;
  const LV2_URID_Map* map = nullptr;
  for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
    const char* uri = (*f)->URI;
    if (std::strcmp(uri, LV2_UI__parent) == 0) parent = (*f)->data;
    if (std::strcmp(uri, LV2_UI__resize) == 0)
      resize = static_cast<const LV2UI_Resize*>((*f)->data);
    if (std::strcmp(uri, LV2_OPTIONS__options) == 0)
      options = static_cast<const LV2_Options_Option*>((*f)->data);
    if (std::strcmp(uri, LV2_URID__map) == 0) map = static_cast<const LV2_URID_Map*>((*f)->data);
  }
  if (write == nullptr || widget == nullptr) return nullptr;
  const HostOptions host = ReadOptions(options, map);

  UiWindow* w = new (std::nothrow) UiWindow;
  if (w == nullptr) return nullptr;
  w->write = write;
  w->controller = controller;
  w->hostResize = resize;
  w->eventTransfer = map != nullptr ? map->map(map->handle, LV2_ATOM__eventTransfer) : 0;
  w->midiEvent = map != nullptr ? map->map(map->handle, LV2_MIDI__MidiEvent) : 0;
  w->surface = nullptr;
  w->image = nullptr;
  w->window = 0;
  w->texts.Init(host.rate);
  w->panel.Init();
  w->entry.Init();
  w->menu.Init();
  w->presetMenuOpen = false;
  w->hover = Hover::kNothing;
  w->hoverIndex = 0;
  w->heldKey = kNoKey;
  w->levelDb = static_cast<float>(kLevelLowestDb);
  w->activity = std::nanf("");
  w->activityUntil = w->clipUntil = 0;
  w->activityLit = w->clipLit = false;
  w->periodStale = true;
  w->dirty = true;
  w->destroyed = false;

  w->display = XOpenDisplay(nullptr);
  if (w->display == nullptr) {
    Destroy(w);
    return nullptr;
  }
  w->errors.Watch(w->display);
  const double scale = host.scale > 0.0 ? host.scale : ServerScale(w->display);
  w->width = static_cast<int32_t>(std::lround(kDefaultWidth * scale));
  w->height = static_cast<int32_t>(std::lround(kDefaultHeight * scale));
  w->layout.Compute(w->width, w->height, scale, w->eventTransfer != 0 && w->midiEvent != 0);

  const int screen = DefaultScreen(w->display);
  const Window parentWindow = parent != nullptr
                                  ? static_cast<Window>(reinterpret_cast<uintptr_t>(parent))
                                  : RootWindow(w->display, screen);
  // A parent that is no window (a stale id, a toolkit's pointer passed as one) is refused here,
  // before anything is made inside it.
  XWindowAttributes parentAttributes;
  if (XGetWindowAttributes(w->display, parentWindow, &parentAttributes) == 0 ||
      w->errors.errors > 0 || parentAttributes.c_class != InputOutput) {
    Destroy(w);
    return nullptr;
  }
  XSetWindowAttributes attributes{};
  attributes.event_mask = kEventMask;
  attributes.background_pixel = BlackPixel(w->display, screen);
  w->window = XCreateWindow(w->display, parentWindow, 0, 0, w->width, w->height, 0, CopyFromParent,
                            InputOutput, CopyFromParent, CWEventMask | CWBackPixel, &attributes);
  XStoreName(w->display, w->window, "kx vornelle");
  // The class names the window for tools that look for it inside a host's window.
  char className[] = "kx-vornelle-ui";
  XClassHint classHint{className, className};
  XSetClassHint(w->display, w->window, &classHint);
  XSizeHints hints{};
  hints.flags = PMinSize | PBaseSize;
  hints.min_width = static_cast<int>(kMinimumWidth * scale);
  hints.min_height = static_cast<int>(kMinimumHeight * scale);
  hints.base_width = w->width;
  hints.base_height = w->height;
  XSetWMNormalHints(w->display, w->window, &hints);
  w->surface = cairo_xlib_surface_create(w->display, w->window, DefaultVisual(w->display, screen),
                                         w->width, w->height);
  w->image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w->width, w->height);
  XMapWindow(w->display, w->window);
  XSync(w->display, False);
  // The parent may have gone between the check and the window's making.
  w->errors.window = w->window;
  if (w->errors.errors > 0 || w->errors.lost) {
    Destroy(w);
    return nullptr;
  }
  if (resize != nullptr) resize->ui_resize(resize->handle, w->width, w->height);
  *widget = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(w->window));
  return w;
}

// Called by the host on its UI thread, once, after the last call: a key still held is
// released, then the window, the connection and everything else go.
void Cleanup(LV2UI_Handle handle) {
  UiWindow* w = static_cast<UiWindow*>(handle);
  ReleaseKey(*w);
  Destroy(w);
}

// The host's news of a port: a control's value (automation, a preset, a reopened session, or
// the echo of the window's own write), or the level and activity the plug-in reports, shown at
// the next idle. Other ports are not the window's.
void PortEvent(LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format,
               const void* buffer) {
  UiWindow& w = *static_cast<UiWindow*>(handle);
  if (format != 0 || bufferSize != sizeof(float) || buffer == nullptr) return;
  float value;
  std::memcpy(&value, buffer, sizeof value);
  if (port == kPortLevel) {
    if (std::isnan(value) || value == w.levelDb) return;
    w.levelDb = value;
    if (value >= 0.0f) w.clipUntil = NowMs() + kClipHoldMs;
    w.dirty = true;
    return;
  }
  if (port == kPortActivity) {
    // Only a change of the count is a note: the first value says what came before the window.
    if (!std::isnan(w.activity) && value != w.activity)
      w.activityUntil = NowMs() + kActivityFlashMs;
    w.activity = value;
    return;
  }
  if (w.panel.SetFromHost(port, value)) Changed(w, static_cast<int32_t>(port), false);
}

// The host calls this often on its UI thread (tens of times a second): the window's X events
// are handled and the window painted where it changed. The window has no timer or thread of
// its own. Returns 0: the window stays open until the host cleans it up.
int Idle(LV2UI_Handle handle) {
  UiWindow& w = *static_cast<UiWindow*>(handle);
  while (!w.errors.lost && XPending(w.display) > 0) {
    XEvent e;
    XNextEvent(w.display, &e);
    HandleEvent(w, e);
  }
  const int64_t now = NowMs();
  const bool activityLit = now < w.activityUntil;
  const bool clipLit = now < w.clipUntil;
  if (activityLit != w.activityLit || clipLit != w.clipLit) {
    w.activityLit = activityLit;
    w.clipLit = clipLit;
    w.dirty = true;
  }
  if (w.dirty && !Gone(w)) Paint(w);
  return 0;
}

// The host resizes the window (its parent moved to a new size), with the window's handle:
// the struct's own handle is null, as this interface comes from extension_data, which has no
// window to name, and a host that passes it is refused.
int Resize(LV2UI_Feature_Handle handle, int width, int height) {
  if (handle == nullptr) return 1;
  UiWindow& w = *static_cast<UiWindow*>(handle);
  if (width <= 0 || height <= 0 || Gone(w)) return 1;
  XResizeWindow(w.display, w.window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  Resized(w, width, height);
  return 0;
}

const LV2UI_Idle_Interface kIdle = {Idle};
const LV2UI_Resize kResize = {nullptr, Resize};

const void* ExtensionData(const char* uri) {
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
  if (std::strcmp(uri, LV2_UI__resize) == 0) return &kResize;
  return nullptr;
}

const LV2UI_Descriptor kDescriptor = {kUiUri, Instantiate, Cleanup, PortEvent, ExtensionData};

}  // namespace

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
