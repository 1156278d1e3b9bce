// Pictures of the machine's wave drawn with Cairo: the table, one played period and its
// harmonics; and a sheet of the played period of every Waveform.
#include "wave_picture.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "file_name.h"
#include "host/machine_base.h"
#include "machine_library.h"
#include "output_file.h"
#include "picture/played_period.h"

namespace {

constexpr double kWidth = 960.0;  // pixels (points for SVG)
constexpr double kHeight = 1000.0;
constexpr double kMargin = 56.0;
constexpr double kTitleHeight = 48.0;
constexpr double kGap = 60.0;
constexpr double kChartFloorDb = -120.0;  // bottom of the harmonic chart
constexpr double kChartStepDb = 24.0;
constexpr double kMarkedNoteHz = 440.0;               // A4, whose Nyquist harmonic the chart marks
constexpr int32_t kTableHarmonics = kWaveLength / 2;  // the generator's highest bin

constexpr int32_t kSheetColumns = 10;
constexpr double kCellWidth = 118.0;
constexpr double kCellHeight = 86.0;  // a label strip, then the trace
constexpr double kCellLabel = 16.0;
constexpr double kCellGap = 10.0;
constexpr double kSheetMargin = 24.0;
constexpr double kSheetTitleHeight = 56.0;

constexpr const char* kSeparator = " \u00b7 ";  // a middle dot between the title's values

struct Box {
  double x, y, w, h;
};

void Text(cairo_t* cr, double x, double y, double size, const std::string& s, bool right = false) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, s.c_str(), &ext);
  cairo_move_to(cr, right ? x - ext.x_advance : x, y);
  cairo_show_text(cr, s.c_str());
}

// Small coloured text on a white ground, readable over the chart's bars.
void Label(cairo_t* cr, double x, double y, const std::string& s, double r, double g, double b) {
  constexpr double kSize = 12.0;
  cairo_set_font_size(cr, kSize);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, s.c_str(), &ext);
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_rectangle(cr, x - 2, y - kSize, ext.x_advance + 4, kSize + 4);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, r, g, b);
  Text(cr, x, y, kSize, s);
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

void Background(cairo_t* cr) {
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

// One period of `n` samples in host units across the box, peak 16384 at its edges. Where the
// samples outnumber the box's pixel columns, each column shows their lowest and highest, so no
// fast wiggle is lost to the drawing.
void TracePeriod(cairo_t* cr, const Box& b, const int16_t* s, int32_t n) {
  const double mid = b.y + b.h / 2;
  const double half = b.h / 2 - 4.0;
  auto y = [&](int32_t v) { return mid - half * v / kWavePeak; };
  const int32_t columns = static_cast<int32_t>(b.w);
  if (n <= columns) {
    for (int32_t i = 0; i < n; ++i) {
      const double x = b.x + b.w * (i + 0.5) / n;
      if (i == 0) {
        cairo_move_to(cr, x, y(s[i]));
      } else {
        cairo_line_to(cr, x, y(s[i]));
      }
    }
  } else {
    for (int32_t c = 0; c < columns; ++c) {
      const int32_t from = static_cast<int32_t>(int64_t{c} * n / columns);
      const int32_t to = static_cast<int32_t>(int64_t{c + 1} * n / columns);
      int32_t low = from;
      int32_t high = from;
      for (int32_t i = from; i < to; ++i) {
        if (s[i] < s[low]) low = i;
        if (s[i] > s[high]) high = i;
      }
      const double x = b.x + c + 0.5;
      const int32_t first = low < high ? low : high;
      const int32_t second = low < high ? high : low;
      if (c == 0) {
        cairo_move_to(cr, x, y(s[first]));
      } else {
        cairo_line_to(cr, x, y(s[first]));
      }
      cairo_line_to(cr, x, y(s[second]));
    }
  }
  cairo_stroke(cr);
}

void DrawPeriodPanel(cairo_t* cr, const Box& b, const int16_t* s, int32_t n,
                     const std::string& caption) {
  Frame(cr, b);
  const double mid = b.y + b.h / 2;
  const double half = b.h / 2 - 4.0;
  cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
  for (double level : {-1.0, -0.5, 0.0, 0.5, 1.0}) {
    cairo_move_to(cr, b.x, mid - level * half);
    cairo_line_to(cr, b.x + b.w, mid - level * half);
  }
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0.1, 0.3, 0.7);
  cairo_set_line_width(cr, 1.5);
  TracePeriod(cr, b, s, n);
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  Text(cr, b.x - 6, mid - half + 4, 12, "+16384", true);
  Text(cr, b.x - 6, mid + 4, 12, "0", true);
  Text(cr, b.x - 6, mid + half + 4, 12, "-16384", true);
  Text(cr, b.x, b.y - 8, 14, caption);
}

// The table's last harmonic: Lowpass - 1, at most the generator's highest bin.
int32_t TableLastHarmonic(const WaveSettings& settings) {
  const int32_t last = settings.values[2] - 1;
  return last < kTableHarmonics ? last : kTableHarmonics;
}

// Share of the period's energy in harmonics above `last`, from the levels in dB.
double EnergyAbove(const PlayedPeriod& p, int32_t last) {
  double total = 0.0;
  double above = 0.0;
  for (int32_t h = 1; h <= kPlayedHarmonics; ++h) {
    const double power = std::pow(10.0, p.levelDb[h] / 10.0);
    total += power;
    if (h > last) above += power;
  }
  return total > 0.0 ? above / total : 0.0;
}

void DrawHarmonicsPanel(cairo_t* cr, const Box& b, const PlayedPeriod& p,
                        const WaveSettings& settings, const std::string& summary) {
  Frame(cr, b);
  // Harmonic h on a logarithmic axis, with room for the stems at both ends.
  constexpr double kAxisLow = 0.8;
  constexpr double kAxisHigh = kPlayedHarmonics * 1.05;
  const double octaves = std::log2(kAxisHigh / kAxisLow);
  auto x = [&](double h) { return b.x + b.w * std::log2(h / kAxisLow) / octaves; };
  auto y = [&](double db) { return b.y + b.h * (db / kChartFloorDb); };

  cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
  cairo_set_line_width(cr, 1.0);
  for (double db = 0.0; db >= kChartFloorDb; db -= kChartStepDb) {
    cairo_move_to(cr, b.x, y(db));
    cairo_line_to(cr, b.x + b.w, y(db));
  }
  cairo_stroke(cr);

  cairo_save(cr);
  cairo_rectangle(cr, b.x, b.y, b.w, b.h);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 0.8, 0.35, 0.1);
  for (int32_t h = 1; h <= kPlayedHarmonics && p.strongest > 0; ++h) {
    const double db = p.levelDb[h];
    if (db <= kChartFloorDb) continue;
    // A stem per harmonic, as wide as its share of the axis allows between kStemMin and kStemMax
    // pixels, so the sparse low harmonics stay apart and the dense upper ones still show.
    constexpr double kStemMin = 0.6;
    constexpr double kStemMax = 4.0;
    double width = x(h + 0.5) - x(h - 0.5 > 0.5 ? h - 0.5 : 0.5);
    width = width < kStemMin ? kStemMin : width > kStemMax ? kStemMax : width;
    cairo_rectangle(cr, x(h) - width / 2, y(db), width, b.y + b.h - y(db));
  }
  cairo_fill(cr);

  // Where the table's harmonics stop, and where A4's harmonics pass the output's Nyquist
  // frequency (what lies right of it is not heard as a harmonic of that note).
  const int32_t tableLast = TableLastHarmonic(settings);
  const double nyquistHarmonic = settings.rate / 2.0 / kMarkedNoteHz;
  const double dash[] = {5.0, 4.0};
  cairo_set_dash(cr, dash, 2, 0.0);
  cairo_set_line_width(cr, 1.5);
  if (tableLast >= 1) {
    cairo_set_source_rgb(cr, 0.1, 0.55, 0.25);
    cairo_move_to(cr, x(tableLast + 0.5), b.y);
    cairo_line_to(cr, x(tableLast + 0.5), b.y + b.h);
    cairo_stroke(cr);
  }
  if (nyquistHarmonic >= 1.0 && nyquistHarmonic <= kPlayedHarmonics) {
    cairo_set_source_rgb(cr, 0.75, 0.1, 0.1);
    cairo_move_to(cr, x(nyquistHarmonic), b.y);
    cairo_line_to(cr, x(nyquistHarmonic), b.y + b.h);
    cairo_stroke(cr);
  }
  cairo_restore(cr);

  char line[160];
  if (tableLast >= 1) {
    std::snprintf(line, sizeof line, "the table's last harmonic, %d", tableLast);
    Label(cr, x(tableLast + 0.5) + 4, b.y + 16, line, 0.1, 0.55, 0.25);
  }
  if (nyquistHarmonic >= 1.0 && nyquistHarmonic <= kPlayedHarmonics) {
    std::snprintf(line, sizeof line, "Nyquist frequency of A4 at %d Hz", settings.rate);
    Label(cr, x(nyquistHarmonic) + 4, b.y + 34, line, 0.75, 0.1, 0.1);
  }

  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  for (double db = 0.0; db >= kChartFloorDb; db -= kChartStepDb) {
    std::snprintf(line, sizeof line, "%.0f dB", db);
    Text(cr, b.x - 6, y(db) + 4, 12, line, true);
  }
  for (int32_t h = 1; h <= kPlayedHarmonics; h *= 2) {
    Text(cr, x(h) - 4, b.y + b.h + 16, 12, std::to_string(h));
  }
  Text(cr, b.x, b.y - 8, 14, "Harmonics, dB from the strongest: " + summary);
}

void DrawWave(cairo_t* cr, const WaveSettings& settings, const PlayedPeriod& p,
              const std::string& summary) {
  Background(cr);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  Text(cr, kMargin, kTitleHeight - 14, 20, "kx vornelle wave   " + WaveTitle(settings));
  const double panel = (kHeight - kTitleHeight - kMargin - 2 * kGap) / 3;
  const Box table{kMargin + 24, kTitleHeight + 28, kWidth - 2 * kMargin - 24, panel};
  const Box played{table.x, table.y + panel + kGap, table.w, panel};
  const Box harmonics{table.x, played.y + panel + kGap, table.w, panel};
  DrawPeriodPanel(cr, table, p.table, kWaveLength,
                  "The table: 256 entries the generator makes, which a voice reads twice");
  DrawPeriodPanel(cr, played, p.played, kPlayedPoints,
                  "What a voice plays at " + settings.labels[3] + ": one period, " +
                      std::to_string(kPlayedPoints) + " phases");
  DrawHarmonicsPanel(cr, harmonics, p, settings, summary);
}

void DrawSheet(cairo_t* cr, const WaveSettings& settings, PlayedPeriod& p) {
  Background(cr);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  Text(cr, kSheetMargin, kSheetTitleHeight - 20, 20,
       "kx vornelle: what a voice plays for every Waveform at " + WaveTitle(settings, 1));
  const int32_t count = static_cast<int32_t>(settings.waveformTexts.size());
  for (int32_t i = 0; i < count; ++i) {
    const int32_t waveform = settings.lowestWaveform + i;
    ComputePlayedPeriod(waveform, settings.values[1], settings.values[2], settings.values[3], p);
    const double top = kSheetTitleHeight + (i / kSheetColumns) * (kCellHeight + kCellGap);
    const Box cell{kSheetMargin + (i % kSheetColumns) * (kCellWidth + kCellGap), top + kCellLabel,
                   kCellWidth, kCellHeight - kCellLabel};
    Frame(cr, cell);
    cairo_set_source_rgb(cr, 0.1, 0.3, 0.7);
    cairo_set_line_width(cr, 1.0);
    TracePeriod(cr, cell, p.played, kPlayedPoints);
    if (waveform == settings.values[0]) {
      cairo_set_source_rgb(cr, 0.85, 0.3, 0.05);
      cairo_set_line_width(cr, 3.0);
      cairo_rectangle(cr, cell.x + 1.5, cell.y + 1.5, cell.w - 3.0, cell.h - 3.0);
      cairo_stroke(cr);
    }
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    Text(cr, cell.x + 2, cell.y - 4, 12, settings.waveformTexts[i]);
  }
}

// Creates the surface the name's extension asks for, draws into it and writes it into the
// reserved temporary file, complete on disk. Returns "" or a problem.
template <typename Draw>
std::string WritePicture(OutputFile& file, double width, double height, Draw draw) {
  const std::string& path = file.FinalPath();
  const bool svg = HasEnding(path, ".svg");
  cairo_surface_t* surface =
      svg ? cairo_svg_surface_create(file.WritePath().c_str(), width, height)
          : cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width),
                                       static_cast<int>(height));
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status == CAIRO_STATUS_SUCCESS) {
    if (svg) {
      cairo_surface_finish(surface);
      status = cairo_surface_status(surface);
    } else {
      status = cairo_surface_write_to_png(surface, file.WritePath().c_str());
    }
  }
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    return "cannot write " + path + ": " + cairo_status_to_string(status);
  }
  return file.Complete();
}

// The machine's text for a value, or the value itself where the machine has none (as its host
// shows it). The text is copied at once: the machine reuses its buffer.
std::string ValueTextOf(MachineBase& machine, int32_t param, int32_t value) {
  const char* text = machine.ValueText(param, value);
  return text != nullptr ? std::string(text) : std::to_string(value);
}

}  // namespace

std::string DescribeWave(const MachineLibrary& library, const uint8_t* globals, int32_t rate,
                         WaveSettings& settings) {
  constexpr int32_t kNominalTickFrames = 4096;  // the texts asked for do not depend on it
  MachineBase* machine = library.Create();
  if (machine == nullptr) return "the machine could not be created (out of memory)";
  HostTiming timing{};
  timing.samplesPerSecond = rate;
  timing.samplesPerTick = kNominalTickFrames;
  machine->timing = &timing;
  machine->Initialise(0);
  const ParameterSpec* const* params = library.Info()->params;
  for (int32_t i = 0; i < kWaveParams; ++i) {
    settings.values[i] = globals[i];
    settings.labels[i] = std::string(params[i]->name) + " " + ValueTextOf(*machine, i, globals[i]);
  }
  settings.lowestWaveform = params[0]->minValue;
  settings.waveformTexts.clear();
  for (int32_t v = params[0]->minValue; v <= params[0]->maxValue; ++v) {
    settings.waveformTexts.push_back(ValueTextOf(*machine, 0, v));
  }
  settings.rate = rate;
  machine->Destroy(kDestroyFree);
  return "";
}

std::string WaveTitle(const WaveSettings& settings, int32_t from) {
  std::string title = settings.labels[from];
  for (int32_t i = from + 1; i < kWaveParams; ++i) title += kSeparator + settings.labels[i];
  return title;
}

bool IsPictureName(const std::string& path) {
  return HasEnding(path, ".png") || HasEnding(path, ".svg");
}

std::string DrawWavePicture(OutputFile& file, const WaveSettings& settings, std::string& summary) {
  const auto p = std::make_unique<PlayedPeriod>();
  ComputePlayedPeriod(settings.values[0], settings.values[1], settings.values[2],
                      settings.values[3], *p);
  const int32_t tableLast = TableLastHarmonic(settings);
  char line[128];
  if (p->strongest == 0) {
    std::snprintf(line, sizeof line, "no harmonics: the played period is constant");
  } else {
    std::snprintf(
        line, sizeof line,
        "strongest harmonic %d; %.1f %% of the energy above harmonic %d, the table's last",
        p->strongest, 100.0 * EnergyAbove(*p, tableLast), tableLast);
  }
  summary = line;
  return WritePicture(file, kWidth, kHeight,
                      [&](cairo_t* cr) { DrawWave(cr, settings, *p, summary); });
}

std::string DrawWaveSheet(OutputFile& file, const WaveSettings& settings) {
  const int32_t count = static_cast<int32_t>(settings.waveformTexts.size());
  const int32_t rows = (count + kSheetColumns - 1) / kSheetColumns;
  const double width =
      2 * kSheetMargin + kSheetColumns * kCellWidth + (kSheetColumns - 1) * kCellGap;
  const double height =
      kSheetTitleHeight + rows * kCellHeight + (rows - 1) * kCellGap + kSheetMargin;
  const auto p = std::make_unique<PlayedPeriod>();
  return WritePicture(file, width, height, [&](cairo_t* cr) { DrawSheet(cr, settings, *p); });
}
