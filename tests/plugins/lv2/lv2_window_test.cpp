// The LV2 window in a host of our own on an X display: real pointer and key input against the
// port writes that come back, the host's values shown, the picture, sizes, rates, presets, and
// opening and closing it many times.
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "live/factory_presets.h"
#include "lv2_ports.h"
#include "machine/param_table.h"
#include "on_screen_keyboard.h"
#include "scale_points.h"
#include "test_host.h"
#include "ui_host.h"
#include "window_painter.h"

namespace {

// What the window wrote, as the last value written to each port; every value written on the
// way is a whole number inside its control's range.
std::map<uint32_t, int> LastWrites(const UiHost& host) {
  std::map<uint32_t, int> last;
  EXPECT_EQ(host.strangeWrites, 0);
  for (const PortWrite& w : host.writes) {
    EXPECT_LT(w.port, kControlPorts);
    if (w.port >= kControlPorts) continue;
    EXPECT_EQ(w.value, std::round(w.value)) << "port " << w.port << " got a fraction";
    EXPECT_GE(w.value, kParamSpecs[w.port].minValue) << "port " << w.port;
    EXPECT_LE(w.value, kParamSpecs[w.port].maxValue) << "port " << w.port;
    last[w.port] = static_cast<int>(w.value);
  }
  return last;
}

double DialX(const UiHost& h, uint32_t c) { return h.layout.dials[c].x + h.layout.dials[c].w / 2; }
double DialY(const UiHost& h, uint32_t c) { return h.layout.dials[c].y + h.layout.dials[c].h / 2; }

// A press on the control's dial, the pointer moved by `dy` pixels (negative: up) in steps of a
// few pixels as a hand moves it, with `modifier` held (0 for none), and the release.
void Drag(UiHost& h, uint32_t control, int dy, unsigned long modifier = 0) {
  constexpr int kStep = 4;
  const double x = DialX(h, control);
  const double y = DialY(h, control);
  h.MoveTo(x, y);
  if (modifier != 0) h.HoldKey(modifier, true);
  h.Press(Button1);
  for (int moved = 0; moved != dy;) {
    const int step = dy > 0 ? std::min(kStep, dy - moved) : std::max(-kStep, dy - moved);
    moved += step;
    h.MoveTo(x, y + moved);
  }
  h.Release(Button1);
  if (modifier != 0) h.HoldKey(modifier, false);
}

void Wheel(UiHost& h, uint32_t control, int notches, unsigned long modifier = 0) {
  h.MoveTo(DialX(h, control), DialY(h, control));
  if (modifier != 0) h.HoldKey(modifier, true);
  for (int i = 0; i < std::abs(notches); ++i) {
    const unsigned int button = notches > 0 ? Button4 : Button5;
    h.Press(button);
    h.Release(button);
  }
  if (modifier != 0) h.HoldKey(modifier, false);
}

void ClickDial(UiHost& h, uint32_t control) { h.Click(DialX(h, control), DialY(h, control)); }

void DoubleClick(UiHost& h, uint32_t control) {
  ClickDial(h, control);
  ClickDial(h, control);
}

void ClickCentre(UiHost& h, const Rect& r) { h.Click(r.x + r.w / 2, r.y + r.h / 2); }

// Longer than a double-click's pair of presses may be apart.
void WaitPastDoubleClick() { usleep(600 * 1000); }

// Keys typed as a person types them: letters, digits, a space, a point, a comma, a minus.
void TypeText(UiHost& h, const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    switch (*c) {
      case ' ':
        h.TapKey(XK_space);
        break;
      case '.':
        h.TapKey(XK_period);
        break;
      case ',':
        h.TapKey(XK_comma);
        break;
      case '-':
        h.TapKey(XK_minus);
        break;
      default:
        h.TapKey(XK_0 + (*c >= '0' && *c <= '9' ? *c - '0' : 0) +
                 (*c >= 'a' && *c <= 'z' ? XK_a - XK_0 + (*c - 'a') : 0));
        break;
    }
  }
}

// A click on the control's dial, Enter, the text typed, Enter.
void Type(UiHost& h, uint32_t control, const char* text) {
  ClickDial(h, control);
  WaitPastDoubleClick();
  h.TapKey(XK_Return);
  TypeText(h, text);
  h.TapKey(XK_Return);
}

// A press, a few motions of a pixel up and down, the release: a hand that holds still.
void Jitter(UiHost& h, uint32_t control) {
  const double x = DialX(h, control);
  const double y = DialY(h, control);
  h.MoveTo(x, y);
  h.Press(Button1);
  for (int dy : {1, -1, 0, 1, -1}) h.MoveTo(x, y + dy);
  h.Release(Button1);
}

// The right-click menu of a control, opened on its dial, and the centre of one of its rows.
void OpenMenu(UiHost& h, uint32_t control) {
  h.MoveTo(DialX(h, control), DialY(h, control));
  h.Press(Button3);
  h.Release(Button3);
}

std::pair<double, double> MenuRowCentre(const UiHost& h, uint32_t control, int row) {
  const int rows = std::min<int>(kMenuRows, 2 + static_cast<int>(ScalePointsOf(control).size()));
  // Opened at the pointer, at whole pixels.
  const Rect r = h.layout.MenuRow(static_cast<int>(DialX(h, control)),
                                  static_cast<int>(DialY(h, control)), rows, row);
  return {r.x + r.w / 2, r.y + r.h / 2};
}

void ChooseFromMenu(UiHost& h, uint32_t control, int row) {
  OpenMenu(h, control);
  const auto [x, y] = MenuRowCentre(h, control, row);
  h.Click(x, y);
}

// The host's own X error handler: it counts, where Xlib's default would end the process.
int hostErrors = 0;
int CountHostError(Display*, XErrorEvent*) {
  ++hostErrors;
  return 0;
}

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    display = UiHost::OpenDisplay();
    XSetErrorHandler(CountHostError);
  }
  static void TearDownTestSuite() {
    if (display != nullptr) XCloseDisplay(display);
    display = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(display, nullptr) << "no X display (the test runs under xvfb-run)";
    hostErrors = 0;
  }
  // Every case: none of the window's X errors reached the host's handler.
  void TearDown() override { EXPECT_EQ(hostErrors, 0) << "X errors reached the host"; }
  std::unique_ptr<UiHost> Open(UiHostOptions options = {}) {
    auto host = std::make_unique<UiHost>(display, options);
    EXPECT_TRUE(host->Ok()) << host->problem;
    return host;
  }
  static Display* display;
};
Display* WindowTest::display = nullptr;

struct InputCase {
  const char* name;
  void (*act)(UiHost&);
  std::map<uint32_t, int> last;  // the last value written to each port; other ports unwritten
};

// Defaults: Waveform 0, Strength 128, Lowpass 129, Shape 32, Decay 32, Release 32 (of 0..127).
const InputCase kInputCases[] = {
    {"a drag upward raises a step per 2 px",
     [](UiHost& h) { Drag(h, kParamShape, -20); },
     {{kParamShape, 42}}},
    {"a drag downward lowers", [](UiHost& h) { Drag(h, kParamDecay, 30); }, {{kParamDecay, 17}}},
    {"Shift makes a drag fine: a step per 12 px",
     [](UiHost& h) { Drag(h, kParamShape, -24, XK_Shift_L); },
     {{kParamShape, 34}}},
    {"Control makes it fine too",
     [](UiHost& h) { Drag(h, kParamRelease, 36, XK_Control_L); },
     {{kParamRelease, 29}}},
    {"a drag past the maximum writes nothing", [](UiHost& h) { Drag(h, kParamStrength, -40); }, {}},
    {"a long drag down stops at the minimum",
     [](UiHost& h) { Drag(h, kParamLowpass, 300); },
     {{kParamLowpass, 2}}},
    {"the wheel moves 4 steps a notch",
     [](UiHost& h) { Wheel(h, kParamRelease, 2); },
     {{kParamRelease, 40}}},
    {"Shift makes the wheel move one step",
     [](UiHost& h) { Wheel(h, kParamDecay, -3, XK_Shift_L); },
     {{kParamDecay, 29}}},
    {"a double-click opens the field: a typed time sets the nearest value",
     [](UiHost& h) {
       DoubleClick(h, kParamDecay);
       TypeText(h, "9.8 ms");
       h.TapKey(XK_Return);
     },
     {{kParamDecay, 0}}},  // 9.80 ms at 48000 Hz
    {"a drag and a click are no double-click",
     [](UiHost& h) {
       Drag(h, kParamDecay, -10);
       ClickDial(h, kParamDecay);
       TypeText(h, "1");
       h.TapKey(XK_Return);  // opens the field, which the click did not
     },
     {{kParamDecay, 37}}},
    {"two slow clicks are no double-click",
     [](UiHost& h) {
       Drag(h, kParamDecay, -10);
       WaitPastDoubleClick();
       ClickDial(h, kParamDecay);
       WaitPastDoubleClick();
       ClickDial(h, kParamDecay);
       TypeText(h, "1");
       h.TapKey(XK_Return);
     },
     {{kParamDecay, 37}}},
    {"Enter on the focused dial opens the field",
     [](UiHost& h) { Type(h, kParamShape, "1.5"); },
     {{kParamShape, 48}}},
    {"a decimal comma reads as a point",
     [](UiHost& h) { Type(h, kParamShape, "0,75"); },
     {{kParamShape, 24}}},
    {"a time in ms",  // Decay 32 at 48000 Hz
     [](UiHost& h) {
       Drag(h, kParamDecay, -10);
       Type(h, kParamDecay, "17.42 ms");
     },
     {{kParamDecay, 32}}},
    {"a time in seconds",
     [](UiHost& h) {
       Drag(h, kParamDecay, -10);
       Type(h, kParamDecay, "0.01742 s");
     },
     {{kParamDecay, 32}}},
    {"inf is the decay that does not fall",
     [](UiHost& h) { Type(h, kParamDecay, "inf"); },
     {{kParamDecay, 128}}},
    {"bins as Lowpass shows them",
     [](UiHost& h) { Type(h, kParamLowpass, "64 bins"); },
     {{kParamLowpass, 65}}},
    {"far past the top, the top",
     [](UiHost& h) { Type(h, kParamWaveform, "200"); },
     {{kParamWaveform, 128}}},
    {"one step past each end, the end",
     [](UiHost& h) {
       Type(h, kParamWaveform, "129");
       Type(h, kParamStrength, "-1");
       Type(h, kParamLowpass, "0 bins");  // Lowpass 2 shows 1 bins
       Type(h, kParamShape, "0");         // Shape 1 shows 0.03
     },
     {{kParamWaveform, 128}, {kParamStrength, 0}, {kParamLowpass, 2}, {kParamShape, 1}}},
    {"Escape cancels the field",
     [](UiHost& h) {
       DoubleClick(h, kParamWaveform);
       TypeText(h, "64");
       h.TapKey(XK_Escape);
       h.TapKey(XK_Return);  // the focused dial's field again, holding its own text
       h.TapKey(XK_Return);
     },
     {}},
    {"text without a number keeps the field open to be mended",
     [](UiHost& h) {
       DoubleClick(h, kParamWaveform);
       TypeText(h, "abc");
       h.TapKey(XK_Return);
       for (int i = 0; i < 3; ++i) h.TapKey(XK_BackSpace);
       TypeText(h, "40");
       h.TapKey(XK_Return);
     },
     {{kParamWaveform, 40}}},
    {"a click beside the field cancels it",
     [](UiHost& h) {
       DoubleClick(h, kParamWaveform);
       TypeText(h, "64");
       ClickCentre(h, h.layout.period);
       h.TapKey(XK_Return);
     },
     {}},
    {"a small jitter moves nothing", [](UiHost& h) { Jitter(h, kParamShape); }, {}},
    {"the right-click menu's default",
     [](UiHost& h) {
       Drag(h, kParamDecay, -10);
       ChooseFromMenu(h, kParamDecay, 0);
     },
     {{kParamDecay, 32}}},
    {"the right-click menu's labelled values",
     [](UiHost& h) {
       ChooseFromMenu(h, kParamLowpass, 2);
       ChooseFromMenu(h, kParamRelease, 5);
     },
     {{kParamLowpass, static_cast<int>(ScalePointsOf(kParamLowpass)[0].value)},
      {kParamRelease, static_cast<int>(ScalePointsOf(kParamRelease)[3].value)}}},
    {"the right-click menu's row that opens the field",
     [](UiHost& h) {
       ChooseFromMenu(h, kParamShape, 1);
       TypeText(h, "2");
       h.TapKey(XK_Return);
     },
     {{kParamShape, 64}}},
    {"a click beside the right-click menu closes it",
     [](UiHost& h) {
       OpenMenu(h, kParamLowpass);
       ClickCentre(h, h.layout.period);
       h.Click(MenuRowCentre(h, kParamLowpass, 2).first, MenuRowCentre(h, kParamLowpass, 2).second);
     },
     {}},
    {"Shift-F10 opens the focused dial's menu, Down and Enter choose",
     [](UiHost& h) {
       Drag(h, kParamRelease, -10);
       h.HoldKey(XK_Shift_L, true);
       h.TapKey(XK_F10);
       h.HoldKey(XK_Shift_L, false);
       h.TapKey(XK_Down);
       h.TapKey(XK_Down);
       h.TapKey(XK_Return);  // the first labelled value
     },
     {{kParamRelease, static_cast<int>(ScalePointsOf(kParamRelease)[0].value)}}},
    {"the menu key opens it too",
     [](UiHost& h) {
       Drag(h, kParamRelease, -10);
       h.TapKey(XK_Menu);
       h.TapKey(XK_Return);  // the default
     },
     {{kParamRelease, 32}}},
    {"Escape closes it",
     [](UiHost& h) {
       Drag(h, kParamRelease, -10);
       h.TapKey(XK_Menu);
       h.TapKey(XK_Escape);
       h.TapKey(XK_Up);  // the dial's again
     },
     {{kParamRelease, 38}}},
    {"Up and Down step the clicked control",
     [](UiHost& h) {
       ClickDial(h, kParamShape);
       h.TapKey(XK_Up);
       h.TapKey(XK_Up);
       h.TapKey(XK_Down);
     },
     {{kParamShape, 33}}},
    {"Right and Left step it too",
     [](UiHost& h) {
       ClickDial(h, kParamDecay);
       h.TapKey(XK_Right);
       h.TapKey(XK_Left);
       h.TapKey(XK_Left);
     },
     {{kParamDecay, 31}}},
    {"Tab moves the focus to the next control",
     [](UiHost& h) {
       ClickDial(h, kParamDecay);
       h.TapKey(XK_Tab);
       h.TapKey(XK_Up);
     },
     {{kParamRelease, 33}}},
    {"Shift-Tab moves it back",
     [](UiHost& h) {
       ClickDial(h, kParamDecay);
       h.HoldKey(XK_Shift_L, true);
       h.TapKey(XK_Tab);
       h.HoldKey(XK_Shift_L, false);
       h.TapKey(XK_Down);
     },
     {{kParamShape, 31}}},
    {"no key acts before a control has the focus",
     [](UiHost& h) {
       h.Focus();
       h.TapKey(XK_Up);
     },
     {}},
    {"a preset from the menu sets all six controls",
     [](UiHost& h) {
       ClickCentre(h, h.layout.presetButton);
       ClickCentre(h, h.layout.presetItems[3]);
     },
     {{0, 5}, {1, 96}, {2, 48}, {3, 64}, {4, 0}, {5, 124}}},
    {"Escape closes the menu, and its rows are gone",
     [](UiHost& h) {
       ClickCentre(h, h.layout.presetButton);
       h.TapKey(XK_Escape);
       ClickCentre(h, h.layout.presetItems[0]);
     },
     {}},
    {"a click beside the menu closes it without a preset",
     [](UiHost& h) {
       ClickCentre(h, h.layout.presetButton);
       ClickCentre(h, h.layout.period);
       ClickCentre(h, h.layout.presetItems[0]);
     },
     {}},
};

TEST_F(WindowTest, InputWritesThePorts) {
  static_assert(std::size(kFactoryPresets) > 3);
  ASSERT_STREQ(kFactoryPresets[3].label, "Glass Bells");
  for (const InputCase& c : kInputCases) {
    SCOPED_TRACE(c.name);
    auto host = Open();
    ASSERT_TRUE(host->Ok());
    c.act(*host);
    EXPECT_EQ(LastWrites(*host), c.last);
  }
}

// The host's value becomes the window's: the next step starts from it.
struct HostCase {
  const char* name;
  uint32_t port;
  float hostValue;
  std::map<uint32_t, int> afterWheelUp;  // one notch up: 4 steps
};
const HostCase kHostCases[] = {
    {"an integer", kParamDecay, 100.0f, {{kParamDecay, 104}}},
    {"a fraction rounds to the nearest", kParamShape, 63.6f, {{kParamShape, 68}}},
    {"beyond the range is held at its end", kParamLowpass, 1000.0f, {}},
    {"below it, at the other end", kParamStrength, -5.0f, {{kParamStrength, 4}}},
    {"NaN leaves the value", kParamRelease, std::nanf(""), {{kParamRelease, 36}}},
};

TEST_F(WindowTest, FollowsTheHostsValues) {
  for (const HostCase& c : kHostCases) {
    SCOPED_TRACE(c.name);
    auto host = Open();
    host->SetPort(c.port, c.hostValue);
    host->Idle();
    EXPECT_TRUE(host->writes.empty()) << "the host's own value is not written back";
    Wheel(*host, c.port, 1);
    EXPECT_EQ(LastWrites(*host), c.afterWheelUp);
  }
}

TEST_F(WindowTest, ShowsTheHostsValueAtOnce) {
  auto host = Open();
  const Rect cell = host->layout.controls[kParamDecay];
  const std::vector<uint32_t> before = host->Pixels(cell);
  host->SetPort(kParamDecay, 90.0f);
  host->Idle();
  EXPECT_NE(host->Pixels(cell), before);
  host->SetPort(kParamDecay, 32.0f);
  host->Idle();
  EXPECT_EQ(host->Pixels(cell), before);
}

// The preset button names the factory preset the six controls hold, however they came to, and
// marks it modified once a control moves from it; the mark goes when the control is back.
TEST_F(WindowTest, NamesThePresetAndMarksItModified) {
  auto host = Open();
  const Rect button = host->layout.presetButton;
  const std::vector<uint32_t> none = host->Pixels(button);
  const FactoryPreset& bells = kFactoryPresets[3];
  for (uint32_t i = 0; i < kControlPorts; ++i) host->SetPort(i, float(bells.values[i]));
  host->Idle();
  const std::vector<uint32_t> named = host->Pixels(button);
  EXPECT_NE(named, none);
  host->SetPort(kParamDecay, float(bells.values[kParamDecay] + 1));
  host->Idle();
  const std::vector<uint32_t> modified = host->Pixels(button);
  EXPECT_NE(modified, named) << "one control away from the preset";
  EXPECT_NE(modified, none) << "the preset is still named";
  host->SetPort(kParamDecay, float(bells.values[kParamDecay]));
  host->Idle();
  EXPECT_EQ(host->Pixels(button), named);

  // Chosen from the menu, then moved by hand: the same mark.
  ClickCentre(*host, host->layout.presetButton);
  ClickCentre(*host, host->layout.presetItems[4]);
  const std::vector<uint32_t> organ = host->Pixels(button);
  Drag(*host, kParamShape, -10);
  EXPECT_NE(host->Pixels(button), organ);
  Drag(*host, kParamShape, 10);
  EXPECT_EQ(host->Pixels(button), organ);
}

// Hover: the control under the pointer and a preset menu's row light up, and the help line
// names the hovered control with what it does.
TEST_F(WindowTest, HoverLightsUpAndTheHelpLineFollows) {
  auto host = Open();
  const WindowLayout& l = host->layout;
  host->MoveTo(l.period.x + l.period.w / 2, l.period.y + l.period.h / 2);
  const std::vector<uint32_t> pictureHelp = host->Pixels(l.help);
  std::vector<std::vector<uint32_t>> helps;
  for (uint32_t c = 0; c < kControlPorts; ++c) {
    SCOPED_TRACE(kParamSpecs[c].name);
    const std::vector<uint32_t> cell = host->Pixels(l.controls[c]);
    host->MoveTo(DialX(*host, c), DialY(*host, c));
    EXPECT_NE(host->Pixels(l.controls[c]), cell) << "the hovered control lights up";
    helps.push_back(host->Pixels(l.help));
    EXPECT_NE(helps.back(), pictureHelp);
    for (size_t other = 0; other + 1 < helps.size(); ++other) EXPECT_NE(helps.back(), helps[other]);
  }
  // The same control again: the same help.
  host->MoveTo(DialX(*host, kParamWaveform), DialY(*host, kParamWaveform));
  EXPECT_EQ(host->Pixels(l.help), helps[kParamWaveform]);
  // Over the picture again, its help again.
  host->MoveTo(l.period.x + l.period.w / 2, l.period.y + l.period.h / 2);
  EXPECT_EQ(host->Pixels(l.help), pictureHelp);

  ClickCentre(*host, l.presetButton);
  const auto rowCentre = [&l](int i) {
    return std::make_pair(l.presetItems[i].x + 20, l.presetItems[i].y + l.presetItems[i].h / 2);
  };
  host->MoveTo(rowCentre(5).first, rowCentre(5).second);
  const std::vector<uint32_t> row2Plain = host->Pixels(l.presetItems[2]);
  host->MoveTo(rowCentre(2).first, rowCentre(2).second);
  EXPECT_NE(host->Pixels(l.presetItems[2]), row2Plain) << "the hovered row lights up";
  host->MoveTo(rowCentre(5).first, rowCentre(5).second);
  EXPECT_EQ(host->Pixels(l.presetItems[2]), row2Plain);
}

// The window shows Waveform and Strength as their plain numbers, as the machine gives no text
// for them: the same number looks the same in both cells, another number does not.
TEST_F(WindowTest, ShowsWaveformAndStrengthAsNumbers) {
  auto host = Open();
  const WindowLayout& l = host->layout;
  host->SetPort(kParamWaveform, 77.0f);
  host->SetPort(kParamStrength, 77.0f);
  host->Idle();
  const std::vector<uint32_t> waveform = host->Pixels(l.values[kParamWaveform]);
  EXPECT_EQ(host->Pixels(l.values[kParamStrength]), waveform);
  host->SetPort(kParamStrength, 78.0f);
  host->Idle();
  EXPECT_NE(host->Pixels(l.values[kParamStrength]), waveform);
}

// The played period and its harmonics are drawn from the four wave parameters alone.
struct PictureCase {
  uint32_t port;
  float value;
  bool changes;
};
const PictureCase kPictureCases[] = {
    {kParamWaveform, 7.0f, true},  {kParamShape, 64.0f, true},   {kParamLowpass, 8.0f, true},
    {kParamStrength, 20.0f, true}, {kParamDecay, 100.0f, false}, {kParamRelease, 5.0f, false},
};

TEST_F(WindowTest, PictureFollowsTheWaveParametersOnly) {
  for (const PictureCase& c : kPictureCases) {
    SCOPED_TRACE(kParamSpecs[c.port].name);
    auto host = Open();
    const std::vector<uint32_t> period = host->Pixels(host->layout.period);
    const std::vector<uint32_t> harmonics = host->Pixels(host->layout.harmonics);
    host->SetPort(c.port, c.value);
    host->Idle();
    EXPECT_EQ(host->Pixels(host->layout.period) != period, c.changes);
    EXPECT_EQ(host->Pixels(host->layout.harmonics) != harmonics, c.changes);
  }
}

// A point on a key of the window's keyboard, `depth` of the way down from its top.
std::pair<double, double> KeyPoint(const UiHost& h, int32_t note, double depth = 0.5) {
  const Rect k = KeyRect(h.layout.keyboard, note);
  return {k.x + k.w / 2, k.y + k.h * depth};
}

void PressKey(UiHost& h, int32_t note, double depth = 0.5) {
  const auto [x, y] = KeyPoint(h, note, depth);
  h.MoveTo(x, y);
  h.Press(Button1);
}

constexpr uint8_t kOn = 0x90;  // note on and off, MIDI channel 1
constexpr uint8_t kOff = 0x80;

struct KeyCase {
  const char* name;
  void (*act)(UiHost&);
  std::vector<std::pair<uint8_t, uint8_t>> notes;  // status and note of each message, in order
  bool stillHeld = false;                          // the button's release then lets the key go
};

const KeyCase kKeyCases[] = {
    {"a click plays the key and lets it go",
     [](UiHost& h) {
       PressKey(h, 57);
       h.Release(Button1);
     },
     {{kOn, 57}, {kOff, 57}}},
    {"a black key",
     [](UiHost& h) {
       PressKey(h, 61, 0.3);
       h.Release(Button1);
     },
     {{kOn, 61}, {kOff, 61}}},
    {"the lowest and the highest key",
     [](UiHost& h) {
       PressKey(h, kKeyboardLowestNote, 0.8);
       h.Release(Button1);
       PressKey(h, kKeyboardLowestNote + kKeyboardKeys - 1, 0.8);
       h.Release(Button1);
     },
     {{kOn, 48}, {kOff, 48}, {kOn, 72}, {kOff, 72}}},
    {"leaving the key lets it go",
     [](UiHost& h) {
       PressKey(h, 60);
       const auto [x, y] = KeyPoint(h, 64, 0.8);
       h.MoveTo(x, y);
     },
     {{kOn, 60}, {kOff, 60}}},
    {"leaving the window lets it go",
     [](UiHost& h) {
       PressKey(h, 60);
       h.MoveTo(h.layout.width + 50, h.layout.keyboard.y);
     },
     {{kOn, 60}, {kOff, 60}}},
    {"losing the focus lets it go",  // the button still down
     [](UiHost& h) {
       PressKey(h, 60);
       h.Unfocus();
     },
     {{kOn, 60}, {kOff, 60}}},
    {"a click that takes the focus from the host's window holds the key",
     [](UiHost& h) {
       h.Unfocus();
       PressKey(h, 60);
     },
     {{kOn, 60}},
     true},
    {"closing the window lets it go",
     [](UiHost& h) {
       PressKey(h, 60);
       h.Close();
     },
     {{kOn, 60}, {kOff, 60}}},
};

TEST_F(WindowTest, KeyboardWritesNotes) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.name);
    auto host = Open();
    c.act(*host);
    std::vector<std::pair<uint8_t, uint8_t>> notes;
    for (const MidiMessage& m : host->midi) {
      notes.emplace_back(m[0], m[1]);
      if (m[0] == kOn) {
        EXPECT_GT(m[2], 0) << "a note on of velocity 0 is a note off";
      }
    }
    EXPECT_EQ(notes, c.notes);
    EXPECT_EQ(host->strangeWrites, 0);
    EXPECT_TRUE(host->writes.empty()) << "a key moves no control";
    host->Release(Button1);  // a case that left it down; nothing follows a let-go key
    EXPECT_EQ(host->midi.size(), c.notes.size() + (c.stillHeld ? 1 : 0));
    if (c.stillHeld) {
      EXPECT_EQ(host->midi.back(), (MidiMessage{kOff, 60, 0}));
    }
  }
}

// Velocity from where the key is struck: near its top softly, near its front edge hard.
TEST_F(WindowTest, KeyboardVelocityFollowsWhereTheKeyIsStruck) {
  auto host = Open();
  for (double depth : {0.05, 0.5, 0.95}) {
    PressKey(*host, 60, depth);
    host->Release(Button1);
  }
  ASSERT_EQ(host->midi.size(), 6u);
  const int soft = host->midi[0][2], middle = host->midi[2][2], hard = host->midi[4][2];
  EXPECT_LT(soft, middle);
  EXPECT_LT(middle, hard);
  EXPECT_GE(soft, kSoftestVelocity);
  EXPECT_LE(hard, kLoudestVelocity);
}

// Where the host maps no URIDs the window cannot write notes: no keyboard, and a click where
// it would be writes nothing.
TEST_F(WindowTest, NoKeyboardWithoutTheHostsMap) {
  auto host = Open({0.0, 0.0, LV2_ATOM__Float, 0, false});
  WindowLayout where;
  where.Compute(kDefaultWidth, kDefaultHeight, 1.0, true);  // the keyboard of a mapped host
  const auto [x, y] = std::make_pair(where.keyboard.x + where.keyboard.w / 2,
                                     where.keyboard.y + where.keyboard.h * 0.8);
  host->Click(x, y);
  EXPECT_TRUE(host->midi.empty());
  EXPECT_EQ(host->strangeWrites, 0);
  EXPECT_EQ(host->layout.keyboard.h, 0.0);
}

// The notes reach the plug-in: the host passes the window's writes to an instance's MIDI input,
// and the key sounds at its pitch (MIDI note 57: 220 Hz) until it is let go.
TEST_F(WindowTest, KeyboardNotesPlayThePlugin) {
  constexpr double kRate = 48000.0;
  constexpr uint32_t kBlock = 4800;  // 0.1 s
  auto host = Open({kRate, 0.0});
  TestInstance plugin(kRate);
  ASSERT_NE(plugin.instance, nullptr);
  plugin.controls[kParamStrength] = 0.0f;  // a plain sawtooth: its zero crossings are its period
  size_t passed = 0;
  // One run with what the window wrote since the last; the run's output.
  const auto run = [&] {
    std::vector<MidiEvent> events;
    for (; passed < host->midi.size(); ++passed) {
      const MidiMessage& m = host->midi[passed];
      events.push_back({0, m[0], m[1], m[2]});
    }
    plugin.Run(kBlock, events);
    return std::vector<float>(plugin.Output(), plugin.Output() + kBlock);
  };
  const auto peak = [](const std::vector<float>& x) {
    float p = 0.0f;
    for (float v : x) p = std::max(p, std::fabs(v));
    return p;
  };
  EXPECT_LT(peak(run()), 1e-6f) << "silence before the key";
  PressKey(*host, 57, 0.95);
  run();  // the attack
  const std::vector<float> held = run();
  EXPECT_GT(peak(held), 0.2f);
  int crossings = 0;
  for (size_t i = 1; i < held.size(); ++i) crossings += held[i - 1] < 0.0f && held[i] >= 0.0f;
  EXPECT_NEAR(crossings, 22, 1) << "220 Hz over 0.1 s";
  host->Release(Button1);
  float last = 1.0f;
  for (int i = 0; i < 20; ++i) last = peak(run());  // two seconds after the key went up
  EXPECT_LT(last, 0.01f);
}

// The MIDI light shows a change of the activity port's count, and goes out again; the meter
// follows the level port, and the clip light shows a level at full scale for a while.
TEST_F(WindowTest, LightsAndMeterFollowThePlugin) {
  auto host = Open();
  const WindowLayout& l = host->layout;
  host->SetPort(kPortActivity, 5.0f);  // the count before the window opened: no light
  host->Idle();
  const std::vector<uint32_t> dark = host->Pixels(l.activity);
  host->SetPort(kPortActivity, 6.0f);
  host->Idle();
  EXPECT_NE(host->Pixels(l.activity), dark) << "a note lights it";
  usleep(300 * 1000);
  host->Idle();
  EXPECT_EQ(host->Pixels(l.activity), dark) << "and it goes out";

  const std::vector<uint32_t> floor = host->Pixels(l.meter);
  const std::vector<uint32_t> noClip = host->Pixels(l.clip);
  std::vector<uint32_t> before = floor;
  for (float db : {-60.0f, -30.0f, -6.0f, -0.5f}) {
    SCOPED_TRACE(db);
    host->SetPort(kPortLevel, db);
    host->Idle();
    const std::vector<uint32_t> now = host->Pixels(l.meter);
    if (db == -60.0f) {
      EXPECT_EQ(now, floor) << "the meter's left end";
    } else {
      EXPECT_NE(now, before);
    }
    EXPECT_EQ(host->Pixels(l.clip), noClip);
    before = now;
  }
  host->SetPort(kPortLevel, 0.0f);
  host->Idle();
  EXPECT_NE(host->Pixels(l.clip), noClip) << "full scale lights the clip light";
  host->SetPort(kPortLevel, -90.0f);
  host->Idle();
  EXPECT_EQ(host->Pixels(l.meter), floor);
  EXPECT_NE(host->Pixels(l.clip), noClip) << "held a while";
  usleep(1600 * 1000);
  host->Idle();
  EXPECT_EQ(host->Pixels(l.clip), noClip);
}

// Where the host gives no scale, the X server's Xft.dpi resource sets it, as toolkits take it:
// 96 dpi is scale 1, 192 twice the size. The host's own factor wins.
struct DpiCase {
  const char* resources;  // the root window's RESOURCE_MANAGER; null for none
  double hostScale;       // 0: none given
  int width;
};
const DpiCase kDpiCases[] = {
    {nullptr, 0.0, kDefaultWidth},
    {"Xft.dpi:\t96\n", 0.0, kDefaultWidth},
    {"Xft.dpi:\t192\n", 0.0, 2 * kDefaultWidth},
    {"Xft.antialias:\t1\nXft.dpi:\t144\n", 0.0, 3 * kDefaultWidth / 2},
    {"Xft.dpi:\t192\n", 1.0, kDefaultWidth},
    {"Xft.dpi:\tlarge\n", 0.0, kDefaultWidth},
    {"Xft.dpi:\t9600\n", 0.0, kDefaultWidth},  // beyond any screen
};

TEST_F(WindowTest, ScalesWithTheServersDpiWithoutAHostFactor) {
  const Window root = DefaultRootWindow(display);
  const Atom property = XInternAtom(display, "RESOURCE_MANAGER", False);
  for (const DpiCase& c : kDpiCases) {
    SCOPED_TRACE(c.resources != nullptr ? c.resources : "none");
    if (c.resources != nullptr) {
      XChangeProperty(display, root, property, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(c.resources),
                      static_cast<int>(std::strlen(c.resources)));
    } else {
      XDeleteProperty(display, root, property);
    }
    XSync(display, False);
    auto host = Open({48000.0, c.hostScale});
    int width = 0, height = 0;
    host->Size(width, height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.width * kDefaultHeight / kDefaultWidth);
    if (c.width == 2 * kDefaultWidth) {
      // Laid out at twice the size: 40 px up is 10 steps, and the dial is where it is drawn.
      Drag(*host, kParamShape, -40);
      EXPECT_EQ(LastWrites(*host), (std::map<uint32_t, int>{{kParamShape, 42}}));
    }
  }
  XDeleteProperty(display, root, property);
  XSync(display, False);
}

// Every Lowpass setting keeps one harmonic more than the one below it, and the harmonics are
// drawn up to the 128th, so each setting draws a picture of its own: Lowpass L draws harmonic
// L - 1, which Lowpass L - 1 clears. Strength 0 keeps the wave a sawtooth, whose harmonic n is
// 20 log10(n) dB below the first: all 128 above the floor.
TEST_F(WindowTest, EveryLowpassSettingDrawsItsLastHarmonic) {
  auto host = Open();
  host->SetPort(kParamStrength, 0.0f);
  const ParameterSpec& lowpass = kParamSpecs[kParamLowpass];
  for (int32_t v = lowpass.minValue + 1; v <= lowpass.maxValue; ++v) {
    SCOPED_TRACE(testing::Message() << "Lowpass " << v);
    const Rect column = host->layout.HarmonicColumn(v - 1);
    host->SetPort(kParamLowpass, float(v - 1));
    host->Idle();
    const std::vector<uint32_t> cleared = host->Pixels(column);
    host->SetPort(kParamLowpass, float(v));
    host->Idle();
    EXPECT_NE(host->Pixels(column), cleared);
  }
}

// Decay 32 reads 18.96 ms at 44100 Hz and 17.42 ms at 48000 Hz; without a rate from the host
// the texts are those of 44100 Hz, and the title says the rate was assumed.
TEST_F(WindowTest, TextsFollowTheHostsRate) {
  // One window at a time: each opens at the same place and would hide the one before.
  const auto parts = [this](double rate) {
    auto host = Open({rate, 0.0});
    const WindowLayout& l = host->layout;
    return std::array<std::vector<uint32_t>, 3>{host->Pixels(l.controls[kParamDecay]),
                                                host->Pixels(l.controls[kParamShape]),
                                                host->Pixels(l.title)};
  };
  enum { kDecay, kShape, kTitle };
  const auto at44100 = parts(44100.0);
  const auto at48000 = parts(48000.0);
  const auto none = parts(0.0);
  EXPECT_NE(at48000[kDecay], at44100[kDecay]);
  EXPECT_EQ(at48000[kShape], at44100[kShape]) << "Shape's text has no rate";
  EXPECT_EQ(none[kDecay], at44100[kDecay]);
  EXPECT_NE(none[kTitle], at44100[kTitle]);
}

// Hosts give the rate as any of the atom's number types.
struct RateTypeCase {
  const char* type;
  bool read;  // whether the window takes it (or shows the assumed rate's texts)
};
const RateTypeCase kRateTypeCases[] = {
    {LV2_ATOM__Float, true}, {LV2_ATOM__Double, true},  {LV2_ATOM__Int, true},
    {LV2_ATOM__Long, true},  {LV2_ATOM__String, false},
};

TEST_F(WindowTest, ReadsTheRateInAnyNumberType) {
  const auto decayAt = [this](double rate, const char* type) {
    auto host = Open({rate, 0.0, type});
    return host->Pixels(host->layout.controls[kParamDecay]);
  };
  const std::vector<uint32_t> at48000 = decayAt(48000.0, LV2_ATOM__Float);
  const std::vector<uint32_t> assumed = decayAt(0.0, LV2_ATOM__Float);
  ASSERT_NE(at48000, assumed);
  for (const RateTypeCase& c : kRateTypeCases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(decayAt(48000.0, c.type), c.read ? at48000 : assumed);
  }
}

TEST_F(WindowTest, OpensAtItsSizeAndFollowsTheHostsSize) {
  auto host = Open();
  int width = 0, height = 0;
  host->Size(width, height);
  EXPECT_EQ(width, kDefaultWidth);
  EXPECT_EQ(height, kDefaultHeight);
  ASSERT_EQ(host->sizeRequests.size(), 1u);
  EXPECT_EQ(host->sizeRequests[0], std::make_pair(kDefaultWidth, kDefaultHeight));

  ASSERT_TRUE(host->ResizeTo(960, 560));
  host->Size(width, height);
  EXPECT_EQ(width, 960);
  EXPECT_EQ(height, 560);
  // The controls moved with the layout: a drag where Release now is moves Release.
  Drag(*host, kParamRelease, -8);
  EXPECT_EQ(LastWrites(*host), (std::map<uint32_t, int>{{kParamRelease, 36}}));

  // A host's embedding widget resizes the window without asking: the layout follows too.
  host->writes.clear();
  host->ResizeWindow(560, 360);
  Drag(*host, kParamRelease, -8);
  EXPECT_EQ(LastWrites(*host), (std::map<uint32_t, int>{{kParamRelease, 40}}));
}

TEST_F(WindowTest, ScalesWithTheHostsScaleFactor) {
  auto host = Open({48000.0, 2.0});
  int width = 0, height = 0;
  host->Size(width, height);
  EXPECT_EQ(width, 2 * kDefaultWidth);
  EXPECT_EQ(height, 2 * kDefaultHeight);
  // Twice the pixels per step: 40 px up is 10 steps.
  Drag(*host, kParamShape, -40);
  EXPECT_EQ(LastWrites(*host), (std::map<uint32_t, int>{{kParamShape, 42}}));
}

int OpenFiles() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  while (readdir(dir) != nullptr) ++count;
  closedir(dir);
  return count;
}

int RootChildren(Display* display) {
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  if (children != nullptr) XFree(children);
  return static_cast<int>(count);
}

// Each window's connection to the X server, its windows and its memory go with it (the
// sanitized build reports any memory left behind at exit).
TEST_F(WindowTest, OpensAndClosesAHundredTimes) {
  constexpr int kTimes = 100;
  { auto warm = Open(); }  // the libraries' one-time set-up (fonts) is not a window's
  const int files = OpenFiles();
  const int windows = RootChildren(display);
  for (int i = 0; i < kTimes; ++i) {
    auto host = Open();
    ASSERT_TRUE(host->Ok()) << "opening " << i;
    host->SetPort(kParamWaveform, static_cast<float>(i));
    host->Idle();
  }
  EXPECT_EQ(OpenFiles(), files);
  EXPECT_EQ(RootChildren(display), windows);
}

// Some hosts destroy their window, and ours inside it, and call idle at once, before cleaning
// the window up: the window's idle calls and its cleanup then run, and no error of theirs
// reaches the host's handler (Xlib's default ends the process).
TEST_F(WindowTest, OutlivesItsParentWindow) {
  auto host = Open();
  host->SetPort(kParamWaveform, 77.0f);  // a new value: the next idle would paint
  host->DestroyParent();
  host->SetPort(kParamShape, 64.0f);
  host->Idle();
  EXPECT_FALSE(host->ResizeTo(800, 500)) << "a window that is gone takes no size";
  host.reset();  // cleanup
  XSync(display, False);
}

// A parent id that is no window (a stale id, a toolkit's pointer passed as one): the window
// refuses to open, and the host goes on.
TEST_F(WindowTest, RefusesAParentThatIsNoWindow) {
  UiHostOptions options;
  options.parentId = 0x3f00017;
  UiHost host(display, options);
  EXPECT_FALSE(host.Ok());
  EXPECT_EQ(host.problem, "instantiate returned null");
}

// The resize interface from extension_data has no window in its struct: called with that null
// handle it refuses, and with the window's handle it resizes.
TEST_F(WindowTest, ResizeRefusesTheInterfacesNullHandle) {
  auto host = Open();
  EXPECT_NE(host->ResizeWithInterfaceHandle(800, 500), 0);
  int width = 0, height = 0;
  host->Size(width, height);
  EXPECT_EQ(width, kDefaultWidth);
  EXPECT_TRUE(host->ResizeTo(800, 500));
  host->Size(width, height);
  EXPECT_EQ(width, 800);
}

// The host's own X errors stay the host's: they reach its handler while a window is open and
// after the last one closed, when the host's handler is back in place.
TEST_F(WindowTest, HostsErrorsReachTheHostsHandler) {
  const auto badRequest = [this] {
    XMapWindow(display, 0x3f00017);
    XSync(display, False);
  };
  {
    auto first = Open();
    auto second = Open();
    badRequest();
    EXPECT_EQ(hostErrors, 1);
  }
  badRequest();
  EXPECT_EQ(hostErrors, 2);
  EXPECT_EQ(XSetErrorHandler(CountHostError), CountHostError) << "the host's handler is back";
  hostErrors = 0;
}

// A picture of the window with a preset chosen, for the documentation.
TEST_F(WindowTest, SavesAPicture) {
  auto host = Open();
  ClickCentre(*host, host->layout.presetButton);
  ClickCentre(*host, host->layout.presetItems[3]);
  ClickDial(*host, kParamShape);
  const std::string path = std::string(VORNELLE_BUILD_DIR) + "/lv2-window.png";
  EXPECT_TRUE(host->SavePng(path)) << path;
}

}  // namespace

namespace {

// The X server goes away under an open window (it crashed, or the session ended): the window's
// next calls return, where Xlib's default for a lost connection ends the process. Played in a
// child process on an X server of its own, so that the suite's display stays.
int PlayLostServer() {
  int fds[2];
  if (pipe(fds) != 0) return 10;
  const pid_t server = fork();
  if (server == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
           "1024x768x24", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char number[16] = {};
  const ssize_t got = read(fds[0], number, sizeof number - 1);
  close(fds[0]);
  if (got <= 0) return 11;
  number[std::strcspn(number, "\n")] = '\0';
  char name[24];
  std::snprintf(name, sizeof name, ":%s", number);
  setenv("DISPLAY", name, 1);
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return 12;
  // The host's own connection breaks too: its handlers return, as a host's that survives it.
  XSetIOErrorHandler([](Display*) { return 0; });
  XSetIOErrorExitHandler(
      d, [](Display*, void*) {}, nullptr);
  {
    UiHost host(d);
    if (!host.Ok()) return 13;
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    host.SetPort(kParamWaveform, 9.0f);
    host.Idle();
  }  // cleanup on the dead connection
  return 0;
}

TEST(WindowServerTest, OutlivesTheXServer) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) _exit(PlayLostServer());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "0: the window's calls returned after the server went";
}

}  // namespace
