// The LV2 window in a host of our own on an X display: real pointer and key input against the
// port writes that come back, the host's values shown, the picture, sizes, rates, presets, and
// opening and closing it many times.
#include <X11/keysym.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "ui_host.h"

namespace {

// What the window wrote, as the last value written to each port; every value written on the
// way is a whole number inside its control's range.
std::map<uint32_t, int> LastWrites(const UiHost& host) {
  std::map<uint32_t, int> last;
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
    {"a double-click sets the default",
     [](UiHost& h) {
       Drag(h, kParamDecay, -10);
       DoubleClick(h, kParamDecay);
     },
     {{kParamDecay, 32}}},
    {"a drag and a click are no double-click",
     [](UiHost& h) {
       Drag(h, kParamDecay, -10);
       ClickDial(h, kParamDecay);
     },
     {{kParamDecay, 37}}},
    {"two slow clicks are no double-click",
     [](UiHost& h) {
       Drag(h, kParamDecay, -10);
       WaitPastDoubleClick();
       ClickDial(h, kParamDecay);
       WaitPastDoubleClick();
       ClickDial(h, kParamDecay);
     },
     {{kParamDecay, 37}}},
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

// The preset button names the factory preset the six controls hold, however they came to.
TEST_F(WindowTest, NamesThePresetTheControlsHold) {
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
  EXPECT_EQ(host->Pixels(button), none) << "one control away from the preset";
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
