// The LV2 window's drawing.
#include "window_painter.h"

#include <cmath>
#include <cstdio>

#include "machine/param_table.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The dial's arc: from lower left round the top to lower right, 270 degrees.
constexpr double kDialStart = 0.75 * kPi;
// Cairo's angles grow clockwise on screen because y points down, so the sweep ends at 2.25 pi, the
// lower right.
constexpr double kDialSweep = 1.5 * kPi;
constexpr double kFontSize = 13.0;       // at scale 1, pixels
constexpr double kTitleFontSize = 17.0;  // the name in the title row
// A period's peak in host units: one voice at full level.
constexpr double kPeriodPeak = 16384.0;

struct Colour {
  double r, g, b;
};
constexpr Colour kBackground{0.11, 0.12, 0.14};
constexpr Colour kPanel{0.17, 0.18, 0.21};
constexpr Colour kText{0.90, 0.91, 0.93};
constexpr Colour kDimText{0.60, 0.62, 0.66};
constexpr Colour kAccent{0.98, 0.66, 0.22};
constexpr Colour kTrack{0.30, 0.32, 0.36};
constexpr Colour kFocus{0.45, 0.70, 0.98};
// The menu button's marks, in UTF-8: up when the menu is open, down when it is closed.
constexpr const char* kOpenMark = "\xe2\x96\xb4";
constexpr const char* kClosedMark = "\xe2\x96\xbe";

// The colour stays the context's source until the next call, so each painter sets its own before
// drawing.
void Use(cairo_t* cr, Colour c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// Leaves `c` as the source colour and the path empty. Callers must choose a colour again before
// drawing text or lines on the panel.
void Fill(cairo_t* cr, const Rect& r, Colour c) {
  Use(cr, c);
  cairo_rectangle(cr, r.x, r.y, r.w, r.h);
  cairo_fill(cr);
}

// `text` centred horizontally in `r` with its baseline at `baseline`.
void CentredText(cairo_t* cr, const Rect& r, double baseline, const char* text) {
  // The width is measured with the font size currently set, so the caller sets the size first. The
  // advance is used rather than the ink width, which keeps the spacing around the glyphs.
  cairo_text_extents_t e;
  cairo_text_extents(cr, text, &e);
  cairo_move_to(cr, r.x + (r.w - e.x_advance) / 2, baseline);
  cairo_show_text(cr, text);
}

void PaintControl(cairo_t* cr, const WindowView& v, uint32_t i) {
  const WindowLayout& l = *v.layout;
  const ParameterSpec& param = kParamSpecs[i];
  const double s = l.scale;
  const Rect& cell = l.controls[i];
  const Rect& dial = l.dials[i];
  // Neighbouring cells touch. The inset of 2 on either side leaves a gap of 4 between panels at
  // scale 1.
  Rect inner{cell.x + 2 * s, cell.y, cell.w - 4 * s, cell.h};
  Fill(cr, inner, kPanel);
  if (v.panel->focus == static_cast<int32_t>(i)) {
    Use(cr, kFocus);
    cairo_set_line_width(cr, 2 * s);
    cairo_rectangle(cr, inner.x + s, inner.y + s, inner.w - 2 * s, inner.h - 2 * s);
    cairo_stroke(cr);
  }

  cairo_set_font_size(cr, kFontSize * s);
  Use(cr, kText);
  CentredText(cr, cell, dial.y - 6 * s, param.name);

  const double cx = dial.x + dial.w / 2;
  const double cy = dial.y + dial.h / 2;
  // The arc's line is 6 wide and reaches 3 beyond the radius. For a dial of 72 the radius is 32
  // and the ink ends at 35, inside the half width of 36.
  const double radius = dial.w / 2 - 4 * s;
  const int32_t value = v.panel->values[i];
  // The cast comes before the division, which would otherwise be done in integers and give 0 for
  // values below the maximum. The parameter's range must not be empty. Halfway gives 0.5 and an
  // angle of 1.5 pi, which points straight up.
  const double fraction =
      static_cast<double>(value - param.minValue) / (param.maxValue - param.minValue);
  cairo_new_path(cr);  // the name's text leaves a current point the arc would join
  cairo_set_line_width(cr, 6 * s);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  Use(cr, kTrack);
  cairo_arc(cr, cx, cy, radius, kDialStart, kDialStart + kDialSweep);
  cairo_stroke(cr);
  Use(cr, kAccent);
  // The stroke above cleared the path, so this arc starts afresh over the track.
  cairo_arc(cr, cx, cy, radius, kDialStart, kDialStart + kDialSweep * fraction);
  cairo_stroke(cr);
  const double angle = kDialStart + kDialSweep * fraction;
  cairo_set_line_width(cr, 3 * s);
  // The pointer runs from the centre to 70% of the radius, at the angle where the accent arc ends.
  cairo_move_to(cr, cx, cy);
  cairo_line_to(cr, cx + std::cos(angle) * radius * 0.7, cy + std::sin(angle) * radius * 0.7);
  cairo_stroke(cr);

  char text[kValueTextSize];
  v.texts->Text(static_cast<int32_t>(i), value, text);
  Use(cr, kText);
  // The baseline follows the dial's bottom, so the text moves up with a dial that was shrunk to
  // fit a narrow cell.
  CentredText(cr, cell, dial.y + dial.h + 20 * s, text);
}

void PaintPeriod(cairo_t* cr, const WindowView& v) {
  const Rect& r = v.layout->period;
  const double s = v.layout->scale;
  Fill(cr, r, kPanel);
  // The clip lasts until the matching restore. Without that pair, everything painted later would
  // be cut to this panel. The restore also brings back the earlier colour and line width, so the
  // label sets its colour after it.
  cairo_save(cr);
  cairo_rectangle(cr, r.x, r.y, r.w, r.h);
  cairo_clip(cr);
  const double mid = r.y + r.h / 2;
  // Leaves 8 free above and below a full-level period. A louder sample runs into that space and is
  // clipped at the panel's edge.
  const double half = r.h / 2 - 8 * s;
  Use(cr, kTrack);
  cairo_set_line_width(cr, s);
  cairo_move_to(cr, r.x, mid);
  cairo_line_to(cr, r.x + r.w, mid);
  cairo_stroke(cr);
  Use(cr, kAccent);
  cairo_set_line_width(cr, 1.5 * s);
  for (int32_t k = 0; k < kPlayedPoints; ++k) {
    // Dividing by the number of points less one puts the first point on the left edge and the last
    // on the right edge.
    const double x = r.x + r.w * k / (kPlayedPoints - 1);
    // Subtracting makes positive samples rise, as y grows downwards. In a panel 210 high, half is
    // 97 and a sample of 8192 lies 48.5 above the middle.
    const double y = mid - half * v.period->played[k] / kPeriodPeak;
    if (k == 0) {
      cairo_move_to(cr, x, y);
    } else {
      cairo_line_to(cr, x, y);
    }
  }
  cairo_stroke(cr);
  cairo_restore(cr);
  Use(cr, kDimText);
  cairo_set_font_size(cr, kFontSize * s);
  cairo_move_to(cr, r.x + 6 * s, r.y + 16 * s);
  cairo_show_text(cr, "Played period");
}

void PaintHarmonics(cairo_t* cr, const WindowView& v) {
  const Rect& r = v.layout->harmonics;
  const double s = v.layout->scale;
  Fill(cr, r, kPanel);
  const double top = r.y + 24 * s;
  const double bottom = r.y + r.h - 6 * s;
  const double slot = r.w / kShownHarmonics;
  Use(cr, kAccent);
  // Levels are indexed by harmonic number, so the loop starts at 1 and the slot is h - 1.
  for (int32_t h = 1; h <= kShownHarmonics; ++h) {
    const double db = v.period->levelDb[h];
    // A level at the floor would have no height, and one below it a negative height that draws
    // under the base line.
    if (db <= kShownFloorDb) continue;
    // 0 dB fills the whole height, and -36 dB gives 1 - 36 / 72, half of it.
    const double height = (bottom - top) * (1.0 - db / kShownFloorDb);
    cairo_rectangle(cr, r.x + (h - 1) * slot + slot * 0.15, bottom - height, slot * 0.7, height);
  }
  // The bars gather in one path and are filled together, so the fill must follow the loop.
  cairo_fill(cr);
  Use(cr, kDimText);
  cairo_set_font_size(cr, kFontSize * s);
  char label[64];
  std::snprintf(label, sizeof label, "Harmonics 1 to %d, %d dB", kShownHarmonics,
                static_cast<int>(kShownFloorDb));
  cairo_move_to(cr, r.x + 6 * s, r.y + 16 * s);
  cairo_show_text(cr, label);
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
  Use(cr, kDimText);
  cairo_set_font_size(cr, kFontSize * s);
  cairo_move_to(cr, l.title.x + 120 * s, l.title.y + 21 * s);
  cairo_show_text(cr, rate);

  // The button names the preset the controls hold, if any.
  const int32_t preset = v.panel->MatchingPreset();
  char button[64];
  // A label too long for the buffer is cut, and the mark after it is lost.
  std::snprintf(button, sizeof button, "%s %s",
                preset >= 0 ? kFactoryPresets[preset].label : "Presets",
                v.menuOpen ? kOpenMark : kClosedMark);
  // The title's area runs on beneath the button. Filling the button after the rate text covers
  // whatever part of that text reaches it.
  Fill(cr, l.presetButton, kPanel);
  Use(cr, kText);
  // Uses the font size set for the rate text above.
  CentredText(cr, l.presetButton, l.presetButton.y + 21 * s, button);
}

void PaintMenu(cairo_t* cr, const WindowView& v) {
  const WindowLayout& l = *v.layout;
  const double s = l.scale;
  cairo_set_font_size(cr, kFontSize * s);
  for (int32_t i = 0; i < kFactoryPresetCount; ++i) {
    const Rect& row = l.presetItems[i];
    Fill(cr, row, i % 2 == 0 ? kTrack : kPanel);
    // Without a matching preset the result is negative and equals no row, so none is highlighted.
    Use(cr, i == v.panel->MatchingPreset() ? kAccent : kText);
    cairo_move_to(cr, row.x + 10 * s, row.y + row.h - 8 * s);
    cairo_show_text(cr, kFactoryPresets[i].label);
  }
}

}  // namespace

// The font face is chosen once here and the painters set only sizes. The menu goes last because
// its rows lie over the controls.
void PaintWindow(cairo_t* cr, const WindowView& v) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  Use(cr, kBackground);
  cairo_paint(cr);
  PaintTitle(cr, v);
  for (uint32_t i = 0; i < kControlPorts; ++i) PaintControl(cr, v, i);
  PaintPeriod(cr, v);
  PaintHarmonics(cr, v);
  if (v.menuOpen) PaintMenu(cr, v);
}
