// The LV2 window's drawing.
#include "window_painter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "machine/param_table.h"
#include "on_screen_keyboard.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The dial's arc: from lower left round the top to lower right, 270 degrees.
constexpr double kDialStart = 0.75 * kPi;
// Cairo's y axis points down, so angles grow clockwise: the arc runs from 135 to 405 degrees, and
// its middle, 270, points straight up.
constexpr double kDialSweep = 1.5 * kPi;
constexpr double kFontSize = 13.0;       // at scale 1, pixels
constexpr double kSmallFontSize = 10.0;  // the axes' labels
constexpr double kTitleFontSize = 17.0;  // the name in the title row
// A period's peak in host units: one voice at full level.
constexpr double kPeriodPeak = 16384.0;
// Two lines of 16 pixels each fit the help line's 36 pixel height at scale 1.
constexpr int32_t kHelpLines = 2;
// The help line over the parts that are not controls, and where the pointer is over none.
constexpr const char* kPresetHelp = "Presets: a factory preset sets all six controls.";
constexpr const char* kKeyboardHelp =
    "Keyboard: plays through the host on MIDI channel 1; strike a key lower down to play it "
    "louder.";
constexpr const char* kActivityHelp = "MIDI: lights at each note the plug-in receives.";
constexpr const char* kMeterHelp =
    "Level: the output's peak from -60 dBFS to full scale; the red light shows it reached full "
    "scale.";
constexpr const char* kPictureHelp =
    "The period a voice plays and its harmonics, for Waveform, Strength, Lowpass and Shape.";
constexpr const char* kHintsHelp =
    "Drag a dial, or use the wheel; Shift or Control for fine steps. Double-click or Enter types "
    "a value; a right-click opens the control's menu.";
// In bytes, with the terminating null; snprintf cuts a longer text to fit.
constexpr int32_t kHelpSize = 512;

struct Colour {
  double r, g, b;
};
constexpr Colour kBackground{0.11, 0.12, 0.14};
constexpr Colour kPanel{0.17, 0.18, 0.21};
constexpr Colour kHoverPanel{0.23, 0.24, 0.28};
constexpr Colour kText{0.90, 0.91, 0.93};
constexpr Colour kDimText{0.60, 0.62, 0.66};
constexpr Colour kAccent{0.98, 0.66, 0.22};
constexpr Colour kTrack{0.30, 0.32, 0.36};
constexpr Colour kGrid{0.24, 0.25, 0.29};
constexpr Colour kFocus{0.45, 0.70, 0.98};
constexpr Colour kField{0.95, 0.95, 0.96};
constexpr Colour kFieldText{0.08, 0.08, 0.10};
constexpr Colour kLightOff{0.25, 0.26, 0.29};
constexpr Colour kActivityOn{0.35, 0.90, 0.45};
constexpr Colour kClipOn{0.95, 0.20, 0.18};
constexpr Colour kWhiteKey{0.88, 0.88, 0.86};
constexpr Colour kWhiteKeyHover{0.97, 0.93, 0.84};
constexpr Colour kBlackKey{0.08, 0.08, 0.09};
constexpr Colour kBlackKeyHover{0.30, 0.27, 0.22};
// The menu button's marks, in UTF-8: up when the menu is open, down when it is closed.
constexpr const char* kOpenMark = "\xe2\x96\xb4";
constexpr const char* kClosedMark = "\xe2\x96\xbe";

// The colour stays set on the context until the next call, so anything drawn after a Fill in
// another colour has to call Use again.
void Use(cairo_t* cr, Colour c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void Fill(cairo_t* cr, const Rect& r, Colour c) {
  Use(cr, c);
  cairo_rectangle(cr, r.x, r.y, r.w, r.h);
  cairo_fill(cr);
}

// Strokes with the colour, width and cap set at the time. The stroke also clears the path, so
// nothing carries over to the next shape.
void Line(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
}

// `text` centred horizontally in `r` with its baseline at `baseline`.
void CentredText(cairo_t* cr, const Rect& r, double baseline, const char* text) {
  // The extents depend on the current font size, so the size has to be set before the call. Text
  // wider than `r` overhangs it equally on both sides.
  cairo_text_extents_t e;
  cairo_text_extents(cr, text, &e);
  cairo_move_to(cr, r.x + (r.w - e.x_advance) / 2, baseline);
  cairo_show_text(cr, text);
}

// `text` ending at x `right`.
void RightText(cairo_t* cr, double right, double baseline, const char* text) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text, &e);
  cairo_move_to(cr, right - e.x_advance, baseline);
  cairo_show_text(cr, text);
}

// What the index means depends on `what`: a control, a menu row, a MIDI note on the keyboard, or 0
// and 1 for the two pictures.
bool Hovered(const WindowView& v, Hover what, int32_t index) {
  return v.hover == what && v.hoverIndex == index;
}

// Draws one cell from back to front: panel, focus frame, name, dial, then either the open entry
// field or the value's text. The font size set for the name also serves the field and the value.
void PaintControl(cairo_t* cr, const WindowView& v, uint32_t i) {
  const WindowLayout& l = *v.layout;
  const ParameterSpec& param = kParamSpecs[i];
  const double s = l.scale;
  const Rect& cell = l.controls[i];
  const Rect& dial = l.dials[i];
  const int32_t index = static_cast<int32_t>(i);
  // The panels are inset by 2 pixels a side, which shows a gap between neighbours, while the cells
  // that ControlAt tests still touch.
  Rect inner{cell.x + 2 * s, cell.y, cell.w - 4 * s, cell.h};
  Fill(cr, inner, Hovered(v, Hover::kControl, index) ? kHoverPanel : kPanel);
  if (v.panel->focus == index) {
    Use(cr, kFocus);
    cairo_set_line_width(cr, 2 * s);
    // A stroke is centred on its path, so the 2 pixel frame is inset by 1 to stay within the
    // panel.
    cairo_rectangle(cr, inner.x + s, inner.y + s, inner.w - 2 * s, inner.h - 2 * s);
    cairo_stroke(cr);
  }

  cairo_set_font_size(cr, kFontSize * s);
  Use(cr, kText);
  CentredText(cr, cell, dial.y - 6 * s, param.name);

  const double cx = dial.x + dial.w / 2;
  const double cy = dial.y + dial.h / 2;
  // For a 72 pixel dial the radius is 32. Half of the 6 pixel stroke brings the outer edge to 35,
  // inside the dial's 36.
  const double radius = dial.w / 2 - 4 * s;
  const int32_t value = v.panel->values[i];
  // The cast comes before the division, which would otherwise drop the fraction. The range must
  // not be empty, and a value outside it would take the arc past its track.
  const double fraction =
      static_cast<double>(value - param.minValue) / (param.maxValue - param.minValue);
  cairo_new_path(cr);  // the name's text leaves a current point the arc would join
  cairo_set_line_width(cr, 6 * s);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  Use(cr, kTrack);
  cairo_arc(cr, cx, cy, radius, kDialStart, kDialStart + kDialSweep);
  cairo_stroke(cr);
  Use(cr, kAccent);
  cairo_arc(cr, cx, cy, radius, kDialStart, kDialStart + kDialSweep * fraction);
  cairo_stroke(cr);
  // The pointer shares the arc's end angle. A fraction of 0.5 gives 1.5 pi, straight up, and the
  // line reaches 70 percent of the radius.
  const double angle = kDialStart + kDialSweep * fraction;
  cairo_set_line_width(cr, 3 * s);
  Line(cr, cx, cy, cx + std::cos(angle) * radius * 0.7, cy + std::sin(angle) * radius * 0.7);
  // The cap stays on the context, so it is put back here; otherwise the grid lines and ticks drawn
  // later would extend past their ends.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);

  const Rect& field = l.values[i];
  const double baseline = field.y + field.h - 7 * s;
  // While this control's entry is open, its field takes the place of the value's text, and the
  // function returns before drawing that.
  if (v.entry->control == index) {
    Fill(cr, field, kField);
    cairo_text_extents_t e;
    cairo_text_extents(cr, v.entry->text, &e);
    const double x = field.x + 4 * s;
    if (v.entry->replace && v.entry->length > 0) {  // the control's own text, to be replaced
      Fill(cr, Rect{x, field.y + 3 * s, e.x_advance, field.h - 6 * s}, kFocus);
    }
    Use(cr, kFieldText);
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, v.entry->text);
    // The caret stands one pixel after the text's advance, so it is at the end of what has been
    // typed.
    cairo_set_line_width(cr, s);
    Line(cr, x + e.x_advance + s, field.y + 4 * s, x + e.x_advance + s, field.y + field.h - 4 * s);
    return;
  }
  char text[kValueTextSize];
  v.texts->Text(index, value, text);
  Use(cr, kText);
  CentredText(cr, cell, baseline, text);
}

void PaintPeriod(cairo_t* cr, const WindowView& v) {
  const Rect& r = v.layout->period;
  const double s = v.layout->scale;
  const Rect& p = v.layout->periodPlot;
  Fill(cr, r, Hovered(v, Hover::kPicture, 0) ? kHoverPanel : kPanel);
  // A plot with no room leaves just the panel, without grid, trace or title.
  if (p.w <= 0 || p.h <= 0) return;
  const double mid = p.y + p.h / 2;
  const double half = p.h / 2;
  // The grid at full level, half level and zero, each labelled to the plot's left.
  cairo_set_font_size(cr, kSmallFontSize * s);
  cairo_set_line_width(cr, s);
  constexpr double kLevels[] = {1.0, 0.5, 0.0, -0.5, -1.0};
  for (double level : kLevels) {
    // Subtracted because y grows downwards: level 1 is the plot's top edge and -1 its bottom.
    const double y = mid - half * level;
    Use(cr, level == 0.0 ? kTrack : kGrid);
    Line(cr, p.x, y, p.x + p.w, y);
    char label[16];
    std::snprintf(label, sizeof label, "%+.1f", level);
    Use(cr, kDimText);
    // The format would print zero as +0.0, so that label is replaced by a plain 0.
    RightText(cr, p.x - 4 * s, y + 3.5 * s, level == 0.0 ? "0" : label);
  }
  Use(cr, kDimText);
  cairo_move_to(cr, p.x, p.y + p.h + 12 * s);
  cairo_show_text(cr, "0");
  RightText(cr, p.x + p.w, p.y + p.h + 12 * s, "1 period");
  CentredText(cr, p, p.y + p.h + 12 * s, "phase");

  cairo_save(cr);
  cairo_rectangle(cr, p.x, p.y - s, p.w, p.h + 2 * s);  // the trace stays off the labels
  cairo_clip(cr);
  Use(cr, kAccent);
  cairo_set_line_width(cr, 1.5 * s);
  for (int32_t k = 0; k < kPlayedPoints; ++k) {
    // Dividing by one less than the number of points puts the first on the left edge and the last
    // on the right. It needs at least two points.
    const double x = p.x + p.w * k / (kPlayedPoints - 1);
    // A sample of 16384 reaches the top line and -8192 lies on the -0.5 line. Larger samples run
    // into the clip.
    const double y = mid - half * v.period->played[k] / kPeriodPeak;
    if (k == 0) {
      cairo_move_to(cr, x, y);
    } else {
      cairo_line_to(cr, x, y);
    }
  }
  cairo_stroke(cr);
  // Removes the clip, which would otherwise hide the title drawn above the plot.
  cairo_restore(cr);
  Use(cr, kDimText);
  cairo_set_font_size(cr, kFontSize * s);
  cairo_move_to(cr, r.x + 6 * s, r.y + 16 * s);
  cairo_show_text(cr, "Played period, at one voice's full level");
}

void PaintHarmonics(cairo_t* cr, const WindowView& v) {
  const Rect& r = v.layout->harmonics;
  const double s = v.layout->scale;
  const Rect& p = v.layout->harmonicsPlot;
  Fill(cr, r, Hovered(v, Hover::kPicture, 1) ? kHoverPanel : kPanel);
  if (p.w <= 0 || p.h <= 0) return;
  cairo_set_font_size(cr, kSmallFontSize * s);
  cairo_set_line_width(cr, s);
  // The floor is negative, so db / kShownFloorDb runs from 0 at the plot's top to 1 at its bottom,
  // and half the floor falls in the middle.
  for (double db = 0.0; db >= kShownFloorDb; db -= kGridStepDb) {
    const double y = p.y + p.h * db / kShownFloorDb;
    Use(cr, kGrid);
    Line(cr, p.x, y, p.x + p.w, y);
    char label[16];
    std::snprintf(label, sizeof label, "%d", static_cast<int>(db));
    Use(cr, kDimText);
    RightText(cr, p.x - 4 * s, y + 3.5 * s, label);
  }
  // The harmonic numbers below the bars: the first and every 32nd.
  constexpr int32_t kLabelledHarmonics[] = {1, 32, 64, 96, 128};
  Use(cr, kDimText);
  // The last label equals kShownHarmonics; a change to that constant needs a change to this list
  // as well.
  for (int32_t h : kLabelledHarmonics) {
    char label[8];
    std::snprintf(label, sizeof label, "%d", h);
    const Rect column = v.layout->HarmonicColumn(h);
    const Rect under{column.x - 10 * s, p.y + p.h, column.w + 20 * s, 0};
    CentredText(cr, under, p.y + p.h + 12 * s, label);
  }
  Use(cr, kAccent);
  for (int32_t h = 1; h <= kShownHarmonics; ++h) {
    // Indexed by harmonic number, so entry 0 is not read and the array must reach kShownHarmonics.
    const double db = v.period->levelDb[h];
    if (db <= kShownFloorDb) continue;
    // The bar's height falls linearly in dB: full at 0, half at half the floor. A level above 0 is
    // held at full height, so no bar rises over the plot.
    const double height = p.h * (1.0 - (db > 0.0 ? 0.0 : db) / kShownFloorDb);
    const Rect column = v.layout->HarmonicColumn(h);
    // The bar fills the middle 70 percent of its slot, about 1.9 of 2.66 pixels, which keeps
    // neighbours apart.
    cairo_rectangle(cr, column.x + column.w * 0.15, p.y + p.h - height, column.w * 0.7, height);
  }
  // The loop only gathers rectangles in the path; this one call fills them all in the accent
  // colour.
  cairo_fill(cr);
  Use(cr, kDimText);
  cairo_set_font_size(cr, kFontSize * s);
  char label[64];
  std::snprintf(label, sizeof label, "Harmonics 1 to %d, dB below the strongest", kShownHarmonics);
  cairo_move_to(cr, r.x + 6 * s, r.y + 16 * s);
  cairo_show_text(cr, label);
}

// cairo_arc joins itself to a current point with a line, so the path has to be empty here. The
// fills and strokes before each call see to that.
void PaintLight(cairo_t* cr, const Rect& r, bool lit, Colour on) {
  Use(cr, lit ? on : kLightOff);
  cairo_arc(cr, r.x + r.w / 2, r.y + r.h / 2, r.w / 2, 0, 2 * kPi);
  cairo_fill(cr);
}

void PaintMeter(cairo_t* cr, const WindowView& v) {
  const WindowLayout& l = *v.layout;
  Fill(cr, l.meter, kLightOff);
  // Maps the range from kMeterLowDb to 0 onto 0 to 1. With a low end of -60, a level of -15 gives
  // 45 / 60, or 0.75.
  double fraction = (v.levelDb - kMeterLowDb) / -kMeterLowDb;
  if (!(fraction > 0.0)) fraction = 0.0;  // NaN too
  if (fraction > 1.0) fraction = 1.0;
  Fill(cr, Rect{l.meter.x, l.meter.y, l.meter.w * fraction, l.meter.h}, kActivityOn);
  // Ticks every 12 dB.
  Use(cr, kBackground);
  cairo_set_line_width(cr, l.scale);
  // Starts one step above the low end and stops short of 0, so neither edge gets a tick. The
  // background colour makes the ticks look like cuts in the bar.
  for (double db = kMeterLowDb + kGridStepDb; db < 0.0; db += kGridStepDb) {
    const double x = l.meter.x + l.meter.w * (db - kMeterLowDb) / -kMeterLowDb;
    Line(cr, x, l.meter.y, x, l.meter.y + l.meter.h);
  }
  PaintLight(cr, l.clip, v.clipLit, kClipOn);
  PaintLight(cr, l.activity, v.activityLit, kActivityOn);
}

void PaintTitle(cairo_t* cr, const WindowView& v) {
  const WindowLayout& l = *v.layout;
  const double s = l.scale;
  Use(cr, kText);
  cairo_set_font_size(cr, kTitleFontSize * s);
  cairo_move_to(cr, l.title.x, l.title.y + 22 * s);
  cairo_show_text(cr, "kx vornelle");
  char rate[80];
  if (v.texts->rateFromHost) {
    std::snprintf(rate, sizeof rate, "texts at %d Hz", v.texts->timing.samplesPerSecond);
  } else {
    std::snprintf(rate, sizeof rate, "texts at %d Hz (the host gave no rate)",
                  v.texts->timing.samplesPerSecond);
  }
  cairo_save(cr);
  // At scale 1 the clip ends 8 pixels before the MIDI light: x 418 in an 800 pixel window, 178 in
  // a 560 pixel one. The rate starts at 132, so the narrowest window shows 46 pixels of it.
  cairo_rectangle(cr, l.title.x, l.title.y, l.activity.x - 8 * s - l.title.x, l.title.h);
  cairo_clip(cr);  // a narrow window cuts the text short of the lights
  Use(cr, kDimText);
  cairo_set_font_size(cr, kFontSize * s);
  cairo_move_to(cr, l.title.x + 120 * s, l.title.y + 21 * s);
  cairo_show_text(cr, rate);
  // The lights and the meter lie to the right of the clip and would not appear if it were still in
  // force.
  cairo_restore(cr);
  PaintMeter(cr, v);

  // The button names the preset the controls hold or came from, and marks it once they moved.
  const ShownPreset shown = v.panel->Shown();
  char button[96];
  // A negative preset index means there is none to name, and it must not reach the table.
  std::snprintf(button, sizeof button, "%s%s %s",
                shown.preset >= 0 ? kFactoryPresets[shown.preset].label : "Presets",
                shown.modified ? " (modified)" : "", v.presetMenuOpen ? kOpenMark : kClosedMark);
  const bool hover = v.hover == Hover::kPresetButton;
  Fill(cr, l.presetButton, hover ? kHoverPanel : kPanel);
  Use(cr, kText);
  cairo_set_font_size(cr, kFontSize * s);
  CentredText(cr, l.presetButton, l.presetButton.y + 21 * s, button);
}

void PaintPresetMenu(cairo_t* cr, const WindowView& v) {
  const WindowLayout& l = *v.layout;
  const double s = l.scale;
  cairo_set_font_size(cr, kFontSize * s);
  // Compared with each row's index, so a result that is no row's index leaves all rows in the
  // plain text colour.
  const int32_t current = v.panel->MatchingPreset();
  for (int32_t i = 0; i < kFactoryPresetCount; ++i) {
    const Rect& row = l.presetItems[i];
    const Colour base = i % 2 == 0 ? kTrack : kPanel;
    Fill(cr, row, Hovered(v, Hover::kPresetRow, i) ? kFocus : base);
    Use(cr, i == current ? kAccent : kText);
    cairo_move_to(cr, row.x + 10 * s, row.y + row.h - 8 * s);
    cairo_show_text(cr, kFactoryPresets[i].label);
  }
}

void PaintContextMenu(cairo_t* cr, const WindowView& v) {
  const ContextMenu& m = *v.menu;
  const WindowLayout& l = *v.layout;
  const double s = l.scale;
  cairo_set_font_size(cr, kFontSize * s);
  // Reads the menu's control as an index, so this may run only while a menu is open; PaintWindow
  // checks that first.
  const int32_t value = v.panel->values[m.control];
  for (int32_t r = 0; r < m.rows; ++r) {
    // Each row is asked for with the same point and row count. MenuRow works out the shift into
    // the window from those, and the rows would not line up if they differed.
    const Rect row = l.MenuRow(m.x, m.y, m.rows, r);
    Fill(cr, row, Hovered(v, Hover::kMenuRow, r) ? kFocus : (r < 2 ? kTrack : kPanel));
    // The row whose action equals the control's value is accented. The test on `r` keeps the
    // default row plain even when its value is the current one.
    Use(cr, m.actions[r] == value && r > kDefaultRow ? kAccent : kText);
    cairo_move_to(cr, row.x + 10 * s, row.y + row.h - 7 * s);
    cairo_show_text(cr, m.labels[r]);
  }
}

void PaintKeyboard(cairo_t* cr, const WindowView& v) {
  const Rect& area = v.layout->keyboard;
  const double s = v.layout->scale;
  cairo_set_line_width(cr, s);
  // White keys go first and black keys second, because the black ones lie over their neighbours
  // and would be partly painted over in note order.
  for (int32_t pass = 0; pass < 2; ++pass) {
    for (int32_t note = kKeyboardLowestNote; note < kKeyboardLowestNote + kKeyboardKeys; ++note) {
      const bool black = IsBlackKey(note);
      if (black != (pass == 1)) continue;
      const Rect k = KeyRect(area, note);
      const bool hover = Hovered(v, Hover::kKeyboard, note);
      Colour c =
          black ? (hover ? kBlackKeyHover : kBlackKey) : (hover ? kWhiteKeyHover : kWhiteKey);
      // Comes after the hover colour, so a held key looks held even with the pointer on it.
      if (note == v.heldKey) c = kAccent;
      Fill(cr, k, c);
      Use(cr, kBackground);
      // The half pixel inset keeps the one pixel outline inside its own key.
      cairo_rectangle(cr, k.x + 0.5 * s, k.y + 0.5 * s, k.w - s, k.h - s);
      cairo_stroke(cr);
    }
  }
}

// The help line: the text broken into lines that fit its width, at most two.
void PaintHelp(cairo_t* cr, const WindowView& v) {
  const Rect& r = v.layout->help;
  const double s = v.layout->scale;
  char text[kHelpSize];
  HelpText(v, text, sizeof text);
  // Set before the measuring below, which would otherwise fit the words at the size left by the
  // last painter.
  cairo_set_font_size(cr, kFontSize * s);
  Use(cr, kDimText);
  const char* start = text;
  for (int32_t line = 0; line < kHelpLines && *start != '\0'; ++line) {
    // The longest run of whole words from `start` that fits.
    int32_t fit = 0;
    // Only a space or the end of the text can end a line. In "Drag a dial," the candidates are 4,
    // 6 and 12 characters; if 12 is too wide, `fit` stays at 6.
    for (int32_t end = 0;; ++end) {
      const char c = start[end];
      if (c != ' ' && c != '\0') continue;
      char piece[kHelpSize];
      std::snprintf(piece, sizeof piece, "%.*s", end, start);
      cairo_text_extents_t e;
      cairo_text_extents(cr, piece, &e);
      // With `fit` still 0 the first word is accepted even if it is too wide, so each line makes
      // progress instead of coming out empty.
      if (e.x_advance > r.w && fit > 0) break;
      fit = end;
      if (c == '\0') break;
    }
    char piece[kHelpSize];
    std::snprintf(piece, sizeof piece, "%.*s", fit, start);
    cairo_move_to(cr, r.x, r.y + (line + 1) * (kFontSize + 3) * s);
    cairo_show_text(cr, piece);
    // Moves past the printed words, and then past the spaces, so the next line starts on a word.
    // Text left after the second line is not shown.
    start += fit;
    while (*start == ' ') ++start;
  }
}

}  // namespace

// Writes the text for what is under the pointer into `out`, cut to `size` bytes with the null, so
// `size` must be at least 1. PaintHelp breaks the result into lines.
void HelpText(const WindowView& v, char* out, int32_t size) {
  const size_t n = static_cast<size_t>(size);
  const char* text = kHintsHelp;
  switch (v.hover) {
    case Hover::kControl:
    case Hover::kMenuRow: {
      // Over a menu row hoverIndex is the row, so the control comes from the menu itself.
      const int32_t c = v.hover == Hover::kControl ? v.hoverIndex : v.menu->control;
      // Leaves the switch with `text` still at the general hints, and keeps an index outside the
      // tables from being used.
      if (c < 0 || c >= static_cast<int32_t>(kControlPorts)) break;  // the menu just closed
      std::snprintf(out, n, "%s: %s", kParamSpecs[c].name, kParamDescriptions[c]);
      return;
    }
    case Hover::kPresetButton:
    case Hover::kPresetRow:
      text = kPresetHelp;
      break;
    case Hover::kKeyboard:
      text = kKeyboardHelp;
      break;
    case Hover::kActivity:
      text = kActivityHelp;
      break;
    case Hover::kMeter:
      text = kMeterHelp;
      break;
    case Hover::kPicture:
      text = kPictureHelp;
      break;
    case Hover::kNothing:
      break;
  }
  std::snprintf(out, n, "%s", text);
}

// Paints the whole window from back to front. The layout must have been computed and the view's
// pointers set, since the painters follow them without a test. The font face is chosen once here;
// each painter sets its own sizes, colours and line widths.
void PaintWindow(cairo_t* cr, const WindowView& v) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  Use(cr, kBackground);
  cairo_paint(cr);
  PaintTitle(cr, v);
  for (uint32_t i = 0; i < kControlPorts; ++i) PaintControl(cr, v, i);
  PaintPeriod(cr, v);
  PaintHarmonics(cr, v);
  if (v.layout->keyboardShown) PaintKeyboard(cr, v);
  PaintHelp(cr, v);
  // The menus come last because they cover the controls and pictures, and a control's menu goes
  // over the preset menu if both are open.
  if (v.presetMenuOpen) PaintPresetMenu(cr, v);
  if (v.menu->IsOpen()) PaintContextMenu(cr, v);
}
