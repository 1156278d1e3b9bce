// A host for the LV2 window's tests: it finds the UI through lilv, loads its binary through
// lv2ui_descriptor, gives it a parent window on the X display, and plays a person at the
// window with real input through XTEST, recording every port write that comes back.
#pragma once

#include <X11/Xlib.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "window_layout.h"

// A control port's value the window wrote.
struct PortWrite {
  uint32_t port;
  float value;
};

// A MIDI message the window wrote to the MIDI input as an atom:eventTransfer.
using MidiMessage = std::array<uint8_t, 3>;

// What the host offers the window.
struct UiHostOptions {
  double rate = 48000.0;  // param:sampleRate; 0 gives no rate
  double scale = 0.0;     // ui:scaleFactor, a Float; 0 gives none
  // The rate's atom type: Float, Double, Int or Long, each of its own size; any other type is
  // given with a Float's four bytes.
  const char* rateType = LV2_ATOM__Float;
  // The parent window's id as given to the window; 0 gives the host's own parent window.
  unsigned long parentId = 0;
  bool map = true;  // whether urid:map is offered
};

class UiHost {
 public:
  // The X display from DISPLAY, or null where there is none.
  static Display* OpenDisplay();

  explicit UiHost(Display* display, UiHostOptions options = {});
  ~UiHost();
  UiHost(const UiHost&) = delete;
  UiHost& operator=(const UiHost&) = delete;

  // Whether the window opened; if not, why.
  bool Ok() const { return handle != nullptr; }
  std::string problem;

  // The host's news of a control port's value.
  void SetPort(uint32_t port, float value);
  // The window's idle calls until the X server has delivered what was sent to it.
  void Idle();
  // The host resizes the window through its resize interface; whether the window took the size.
  bool ResizeTo(int width, int height);
  // The host resizes the window itself, as a host's embedding widget does.
  void ResizeWindow(int width, int height);

  // Real input at window coordinates, through the X server.
  void MoveTo(double x, double y);
  void Press(unsigned int button);
  void Release(unsigned int button);
  void Click(double x, double y);
  void HoldKey(unsigned long keysym, bool down);
  void TapKey(unsigned long keysym);
  // Gives the window the keyboard focus without a click; Unfocus gives it to the parent.
  void Focus();
  void Unfocus();
  // The window's cleanup, before the host goes: its last writes are kept.
  void Close();
  // Destroys the parent window, and with it the window inside, before the window's cleanup (as
  // a host may when its own window closes first), and calls idle at once, before the X server
  // has said so.
  void DestroyParent();
  // The window's resize interface called with the handle its own struct holds.
  int ResizeWithInterfaceHandle(int width, int height);

  // The window's pixels in `r` (32-bit pixels, row by row), as the X server holds them.
  std::vector<uint32_t> Pixels(const Rect& r);
  // The whole window written as a PNG.
  bool SavePng(const std::string& path);

  // The window's size as the X server has it.
  void Size(int& width, int& height);

  std::vector<PortWrite> writes;
  std::vector<MidiMessage> midi;
  // Writes the host could not take: another port, protocol, atom type or size.
  int strangeWrites = 0;
  std::vector<std::pair<int, int>> sizeRequests;  // the window's calls of the host's ui:resize
  WindowLayout layout;  // where the window's parts are at its size and scale
  Window widget = 0;

 private:
  LV2_URID Map(const char* uri);
  void Take(uint32_t port, uint32_t size, uint32_t format, const void* buffer);

  Display* display;
  Window parent = 0;
  void* library = nullptr;
  const LV2UI_Descriptor* descriptor = nullptr;
  LV2UI_Handle handle = nullptr;
  const LV2UI_Idle_Interface* idle = nullptr;
  const LV2UI_Resize* resize = nullptr;
  std::vector<std::string> uris;
  LV2_URID_Map map;
  LV2UI_Resize hostResize;
  alignas(8) unsigned char rateValue[8] = {};
  float scaleValue = 0.0f;
  LV2_Options_Option options[3];
  double scale = 1.0;
  bool keyboard = true;
};
