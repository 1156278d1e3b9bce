// A picture of one period of the machine's wave and of its harmonics, drawn with Cairo.
#include "wave_picture.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>

#include "dsp/fft.h"
#include "dsp/wavetable.h"
#include "output_file.h"

namespace {

constexpr double kWidth = 960.0;  // pixels (points for SVG)
constexpr double kHeight = 640.0;
constexpr double kMargin = 56.0;
constexpr double kTitleHeight = 48.0;
constexpr double kGap = 56.0;
constexpr int32_t kHarmonics = kWaveLength / 2;  // bins 1..128 of the 256-point table
constexpr int32_t kFftExponent = 7;              // FftForward's q for 256 points
constexpr double kFloorDb = -96.0;               // bottom of the harmonic chart

struct Box {
  double x, y, w, h;
};

bool EndsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

void Text(cairo_t* cr, double x, double y, double size, const std::string& s, bool right = false) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, s.c_str(), &ext);
  cairo_move_to(cr, right ? x - ext.x_advance : x, y);
  cairo_show_text(cr, s.c_str());
}

void Frame(cairo_t* cr, const Box& b) {
  cairo_set_source_rgb(cr, 0.97, 0.97, 0.96);
  cairo_rectangle(cr, b.x, b.y, b.w, b.h);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, b.x + 0.5, b.y + 0.5, b.w - 1.0, b.h - 1.0);
  cairo_stroke(cr);
}

void DrawPeriod(cairo_t* cr, const Box& b, const Wavetable& table) {
  Frame(cr, b);
  const double mid = b.y + b.h / 2;
  const double half = b.h / 2 - 8.0;
  cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
  for (double level : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
    cairo_move_to(cr, b.x, mid - level * half);
    cairo_line_to(cr, b.x + b.w, mid - level * half);
  }
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0.1, 0.3, 0.7);
  cairo_set_line_width(cr, 2.0);
  for (int32_t i = 0; i < kWaveLength; ++i) {
    const double x = b.x + b.w * (i + 0.5) / kWaveLength;
    const double y = mid - half * table.sample[i] / kWavePeak;
    if (i == 0) {
      cairo_move_to(cr, x, y);
    } else {
      cairo_line_to(cr, x, y);
    }
  }
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  Text(cr, b.x - 6, mid - half + 4, 12, "+16384", true);
  Text(cr, b.x - 6, mid + 4, 12, "0", true);
  Text(cr, b.x - 6, mid + half + 4, 12, "-16384", true);
  Text(cr, b.x, b.y - 8, 14, "One period: 256 table entries");
}

void DrawHarmonics(cairo_t* cr, const Box& b, const Wavetable& table) {
  float re[kWaveLength];
  float im[kWaveLength];
  for (int32_t i = 0; i < kWaveLength; ++i) {
    re[i] = table.sample[i];
    im[i] = 0.0f;
  }
  FftForward(re, im, kFftExponent);
  double magnitude[kHarmonics + 1];
  double strongest = 0.0;
  for (int32_t k = 1; k <= kHarmonics; ++k) {
    magnitude[k] = std::sqrt(double{re[k]} * re[k] + double{im[k]} * im[k]);
    if (magnitude[k] > strongest) strongest = magnitude[k];
  }

  Frame(cr, b);
  cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
  cairo_set_line_width(cr, 1.0);
  for (double db = 0.0; db >= kFloorDb; db -= 24.0) {
    const double y = b.y + b.h * (db / kFloorDb);
    cairo_move_to(cr, b.x, y);
    cairo_line_to(cr, b.x + b.w, y);
  }
  cairo_stroke(cr);
  const double barWidth = b.w / kHarmonics;
  cairo_set_source_rgb(cr, 0.8, 0.35, 0.1);
  for (int32_t k = 1; k <= kHarmonics; ++k) {
    if (strongest <= 0.0 || magnitude[k] <= 0.0) continue;
    double db = 20.0 * std::log10(magnitude[k] / strongest);
    if (db < kFloorDb) continue;
    const double top = b.y + b.h * (db / kFloorDb);
    cairo_rectangle(cr, b.x + (k - 1) * barWidth + 0.5, top, barWidth - 1.0, b.y + b.h - top);
  }
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  for (double db = 0.0; db >= kFloorDb; db -= 24.0) {
    char label[16];
    std::snprintf(label, sizeof(label), "%.0f dB", db);
    Text(cr, b.x - 6, b.y + b.h * (db / kFloorDb) + 4, 12, label, true);
  }
  for (int32_t k : {1, 32, 64, 96, 128}) {
    Text(cr, b.x + (k - 0.5) * barWidth - 4, b.y + b.h + 16, 12, std::to_string(k));
  }
  Text(cr, b.x, b.y - 8, 14, "Harmonics 1 to 128, relative to the strongest");
}

void Draw(cairo_t* cr, const Wavetable& table, int32_t waveform, int32_t strength,
          int32_t lowpass) {
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  char title[128];
  std::snprintf(title, sizeof(title), "kx vornelle wave   Waveform %d   Strength %d   Lowpass %d",
                waveform, strength, lowpass);
  Text(cr, kMargin, kTitleHeight - 14, 20, title);
  const double panel = (kHeight - kTitleHeight - kMargin - 2 * kGap + 24) / 2;
  const Box top{kMargin + 24, kTitleHeight + 28, kWidth - 2 * kMargin - 24, panel};
  const Box bottom{top.x, top.y + panel + kGap, top.w, panel};
  DrawPeriod(cr, top, table);
  DrawHarmonics(cr, bottom, table);
}

}  // namespace

bool IsPictureName(const std::string& path) {
  return EndsWith(path, ".png") || EndsWith(path, ".svg");
}

std::string DrawWavePicture(const std::string& path, int32_t waveform, int32_t strength,
                            int32_t lowpass) {
  OutputFile file;
  std::string problem = file.Create(path);
  if (!problem.empty()) return problem;
  Wavetable table;
  GenerateWavetable(table, waveform, strength, lowpass);

  const bool svg = EndsWith(path, ".svg");
  cairo_surface_t* surface =
      svg ? cairo_svg_surface_create(file.TempPath().c_str(), kWidth, kHeight)
          : cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kWidth),
                                       static_cast<int>(kHeight));
  cairo_t* cr = cairo_create(surface);
  Draw(cr, table, waveform, strength, lowpass);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status == CAIRO_STATUS_SUCCESS) {
    if (svg) {
      cairo_surface_finish(surface);
      status = cairo_surface_status(surface);
    } else {
      status = cairo_surface_write_to_png(surface, file.TempPath().c_str());
    }
  }
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    return "cannot write " + path + ": " + cairo_status_to_string(status);
  }
  return file.Commit();
}
