// The sound held against the values stored in tests/golden/: wave tables, value texts, the
// played period and its levels, render runs on every render path, and the live scenarios.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "dsp/render_block.h"
#include "dsp/wavetable.h"
#include "exports/exports.h"
#include "golden_check.h"
#include "golden_record.h"
#include "live_runs.h"
#include "machine/machine.h"
#include "machine/param_table.h"
#include "picture/played_period.h"
#include "render_runs.h"
#include "support/live_scenarios.h"
#include "support/machine_fixture.h"

namespace {

// ---- Wave tables -------------------------------------------------------------------------

struct TableRow {
  // The order matches GenerateWavetable's arguments, because the rows below are filled by
  // position: {5, 128, 2} is seed 5, strength 128, lowpass 2.
  int32_t seed, strength, lowpass;
};

// Every Waveform seed's first draws at full, half and cut settings, odd and even seeds, and the
// corners of Strength (0 and 128, the ramp guard below 4) and Lowpass (0, 1, 2, 129 and beyond).
std::vector<TableRow> TableRows() {
  std::vector<TableRow> rows;
  // Three rows for each of ten seeds make 30, and the 18 corners below bring the list to 48.
  for (int32_t seed : {0, 1, 2, 3, 4, 5, 6, 7, 127, 128}) {
    rows.push_back({seed, 128, 129});
    rows.push_back({seed, 64, 129});
    rows.push_back({seed, 100, 40});
  }
  const TableRow corners[] = {
      {0, 0, 129},   {0, 1, 129},  {0, 2, 129},   {0, 3, 129},   {0, 4, 129},     {1, 0, 2},
      {0, 128, 2},   {0, 128, 3},  {5, 128, 128}, {5, 128, 130}, {5, 128, 0},     {5, 128, 1},
      {5, 128, 254}, {77, 64, 40}, {99, 20, 10},  {201, 3, 129}, {254, 128, 129}, {9, 56, 40},
  };
  rows.insert(rows.end(), std::begin(corners), std::end(corners));
  return rows;
}

TEST(Golden, WaveTables) {
  std::vector<GoldenRecord> got;
  for (const TableRow& row : TableRows()) {
    Wavetable table;
    GenerateWavetable(table, row.seed, row.strength, row.lowpass);
    // GoldenAdd hashes the bytes of floats, so the entries are copied into a float array first.
    // The loop includes kWaveLength itself, which takes in the guard after the 256 wave entries.
    float entries[kWaveLength + 1];
    for (int32_t i = 0; i <= kWaveLength; ++i) entries[i] = table.sample[i];
    // All three arguments go into the name, so that rows differing in any one of them keep
    // separate records: {5, 128, 130} becomes "table-5-128-130".
    const std::string name = "table-" + std::to_string(row.seed) + "-" +
                             std::to_string(row.strength) + "-" + std::to_string(row.lowpass);
    // The record is filled in place through back(), which is asked again for each call because
    // emplace_back may move the earlier records.
    got.emplace_back();
    GoldenBegin(&got.back(), name.c_str());
    GoldenAdd(&got.back(), entries, kWaveLength + 1);
  }
  EXPECT_TRUE(CheckRecords("wavetables.txt",
                           "GenerateWavetable(seed, strength, lowpass): 257 entries with the guard",
                           got));
}

// ---- Played period -----------------------------------------------------------------------

TEST(Golden, PlayedPeriodAndLevels) {
  const int32_t settings[][4] = {
      {0, 128, 129, 32}, {0, 0, 129, 32}, {9, 56, 40, 1},    {99, 128, 129, 128},
      {128, 128, 2, 77}, {5, 64, 64, 32}, {33, 100, 64, 96}, {1, 3, 129, 128},
  };
  // Static storage keeps the period and the float copy below off the stack; both are reused from
  // one setting to the next.
  static PlayedPeriod period;
  std::vector<GoldenRecord> got;
  for (const auto& s : settings) {
    ComputePlayedPeriod(s[0], s[1], s[2], s[3], period);
    const std::string suffix = std::to_string(s[0]) + "-" + std::to_string(s[1]) + "-" +
                               std::to_string(s[2]) + "-" + std::to_string(s[3]);
    static float played[kPlayedPoints];
    for (int32_t i = 0; i < kPlayedPoints; ++i) played[i] = period.played[i];
    got.emplace_back();
    GoldenBegin(&got.back(), ("played-" + suffix).c_str());
    GoldenAdd(&got.back(), played, kPlayedPoints);
    // Each setting gives two records with one suffix, such as "played-0-128-129-32" and
    // "levels-0-128-129-32", so a mismatch tells the waveform from its levels.
    got.emplace_back();
    GoldenBegin(&got.back(), ("levels-" + suffix).c_str());
    GoldenAdd(&got.back(), period.levelDb, kPlayedHarmonics + 1);
  }
  EXPECT_TRUE(CheckRecords("played_period.txt",
                           "ComputePlayedPeriod(waveform, strength, lowpass, shape): the played "
                           "period (host units) and the levels of harmonics 0..2048 (dB)",
                           got));
}

// ---- Value texts -------------------------------------------------------------------------

// The texts that depend on the sample rate: the envelope times.
bool RateDependent(int32_t param) { return param == kParamDecay || param == kParamRelease; }

// The first rate is the reference: the rate-independent texts are stored from it, and those of the
// later rates are compared with it.
constexpr int32_t kTextRates[] = {8000, 22050, 44100, 48000, 96000, 192000};

// "text RATE PARAM VALUE TEXT" for every value of every parameter; RATE is "*" where the text
// is the same at every rate, and TEXT "-" where the machine shows the plain number.
std::vector<std::string> TextLines(Machine& m, int32_t rate) {
  std::vector<std::string> lines;
  for (int32_t p = 0; p < kParamCount; ++p) {
    for (int32_t v = kParamSpecs[p].minValue; v <= kParamSpecs[p].maxValue; ++v) {
      // The text is copied into the line before ValueText is called again, so nothing here relies
      // on the returned pointer staying valid.
      const char* text = m.ValueText(p, v);
      // Lowpass is parameter 2, so its text "128 bins" at value 129 is stored as "text * 2 129 128
      // bins".
      lines.push_back("text " + (RateDependent(p) ? std::to_string(rate) : std::string("*")) + " " +
                      std::to_string(p) + " " + std::to_string(v) + " " +
                      (text != nullptr ? text : "-"));
    }
  }
  return lines;
}

TEST(Golden, ValueTexts) {
  // Every rate's texts: the rate-independent ones are stored once, and must read the same at
  // every rate as at the first.
  std::vector<std::string> got;
  std::vector<std::string> first;
  std::string unstable;
  for (int32_t rate : kTextRates) {
    // The machine is given this record's address, so the record has to outlive it, which it does
    // up to Destroy. A tick is an eighth of a second: 6000 frames at 48000.
    HostTiming timing{0, 0, rate, rate / 8};
    Machine* m = static_cast<Machine*>(CreateMachine());
    ASSERT_NE(m, nullptr);
    m->timing = &timing;
    m->Initialise(0);
    std::vector<std::string> shared;
    for (const std::string& line : TextLines(*m, rate)) {
      // The seven characters of "text * " mark a rate-independent line; a rate-dependent one has
      // digits where the star stands.
      const bool everyRate = line.compare(0, 7, "text * ") == 0;
      if (everyRate) shared.push_back(line);
      // The first rate contributes all its lines, the later ones just their envelope times, which
      // leaves a single copy of every shared text.
      if (!everyRate || rate == kTextRates[0]) got.push_back(line);
    }
    m->Destroy(kDestroyFree);
    // Set before the comparison below, so the first rate matches itself and a later rate that
    // differs is named in the message.
    if (rate == kTextRates[0]) first = shared;
    if (shared != first) unstable.append(" ").append(std::to_string(rate));
  }
  EXPECT_TRUE(unstable.empty()) << "Lowpass and Shape texts change at rates" << unstable;

  const std::string path = GoldenDataFile("value_texts.txt");
  if (GoldenPrintMode()) {
    std::ofstream out(path);
    out << "# ValueText(param, value) at each rate a text depends on (\"*\": every rate)\n";
    for (const std::string& line : got) out << line << "\n";
    ASSERT_TRUE(out.good()) << "cannot write " << path;
    std::printf("wrote %s\n", path.c_str());
    return;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << "cannot open " << path << "\n" << GoldenPrintAdvice();
  std::vector<std::string> stored;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') stored.push_back(line);
  }
  // The order of the texts counts as well as their wording. The first difference ends the test,
  // because one added or missing line would shift all those after it.
  for (size_t i = 0; i < got.size() && i < stored.size(); ++i) {
    ASSERT_EQ(got[i], stored[i]) << "value_texts.txt, text " << i << "\n" << GoldenPrintAdvice();
  }
  // The loop above stops at the shorter list, so texts missing or added at the end show up here.
  EXPECT_EQ(got.size(), stored.size()) << "texts in value_texts.txt"
                                       << "\n"
                                       << GoldenPrintAdvice();
}

// ---- Render runs on every path -----------------------------------------------------------

// A machine driven through its operations as the host drives it, rendering on one path.
struct PathMachine {
  GoldenMachine ops;
  RenderPath path;
  // The open machine points at this member, so a PathMachine must stay at one address until it is
  // closed.
  HostTiming timing;
  Machine* machine;
};

PathMachine& Of(GoldenMachine* m) { return *static_cast<PathMachine*>(m->self); }

// The lambdas capture nothing, which lets them convert to the plain function pointers of
// GoldenMachine; their state comes through m->self instead. `self` must therefore outlive the
// returned operations.
GoldenMachine PathOps(PathMachine& self) {
  GoldenMachine ops{};
  ops.self = &self;
  ops.open = [](GoldenMachine* m, int32_t rate, int32_t tick) {
    PathMachine& p = Of(m);
    p.machine = static_cast<Machine*>(CreateMachine());
    if (p.machine == nullptr) return 0;
    p.timing = HostTiming{0, 0, rate, tick};
    p.machine->timing = &p.timing;
    p.machine->Initialise(0);
    return 1;
  };
  ops.close = [](GoldenMachine* m) { Of(m).machine->Destroy(kDestroyFree); };
  // The address of the first field stands for the whole block: GoldenPlayRun copies six bytes to
  // it, Waveform to Release, so the fields must lie in that order without gaps.
  ops.globalBlock = [](GoldenMachine* m) { return &Of(m).machine->global.waveform; };
  // Track t is written from byte 3 * t on, as note, velocity and delay, so the tracks must be
  // packed three bytes apart.
  ops.trackBlock = [](GoldenMachine* m) { return &Of(m).machine->tracks[0].note; };
  ops.clearBlocks = [](GoldenMachine* m) { ClearBlocks(*Of(m).machine); };
  ops.applyParameters = [](GoldenMachine* m) { Of(m).machine->ApplyParameters(); };
  ops.render = [](GoldenMachine* m, float* out, int32_t frames) {
    Machine& machine = *Of(m).machine;
    // Calling RenderBlock with a bank built here forces the path under test. The bank is rebuilt
    // for each block, so a changed track count takes effect, while halfband and dc go by address
    // and carry over between blocks.
    const RenderBank bank{machine.voices, machine.ActiveTracks(), phaseScale, &machine.halfband,
                          &machine.dc};
    RenderBlock(Of(m).path, bank, out, frames);
  };
  ops.stopAll = [](GoldenMachine* m) { Of(m).machine->StopAll(); };
  ops.setTrackCount = [](GoldenMachine* m, int32_t n) { Of(m).machine->SetTrackCount(n); };
  return ops;
}

struct PathCase {
  RenderPath path;
  const char* name;
};

// The path's name alone in test names and messages.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class GoldenRenders : public ::testing::TestWithParam<PathCase> {};

TEST_P(GoldenRenders, EveryRunMatchesTheStoredSound) {
  const PathCase c = GetParam();
  // Checked before any rendering, since running instructions the CPU lacks would end the whole
  // test program instead of failing one case.
  if (!RenderPathAvailable(c.path)) GTEST_SKIP() << "this CPU has no " << c.name;
  PathMachine self{};
  self.path = c.path;
  // The operations hold the address of this very object, so they are made only once it is in its
  // final place.
  self.ops = PathOps(self);
  // The plain path is the definition: print mode stores its output, and the other paths wait
  // for the next run to be held against it.
  if (GoldenPrintMode() && c.path != RenderPath::kPlain) GTEST_SKIP() << "print mode";
  // Past the skip above this can be true on the plain path alone, so one path at most writes
  // renders.txt.
  const bool print = GoldenPrintMode();
  const std::string label = std::string(c.name) + " path";
  const int32_t failures = GoldenCheckRuns(&self.ops, GoldenDataFile("renders.txt").c_str(),
                                           label.c_str(), print ? 1 : 0);
  EXPECT_EQ(failures, 0) << "render runs on the " << label << " differ from renders.txt";
}

// The path name becomes the end of the test name, where GoogleTest accepts only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Paths, GoldenRenders,
                         ::testing::Values(PathCase{RenderPath::kPlain, "plain"},
                                           PathCase{RenderPath::kSse2, "SSE2"},
                                           PathCase{RenderPath::kAvx2, "AVX2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Live scenarios ----------------------------------------------------------------------

TEST(Golden, LiveScenarios) {
  std::vector<LiveScenario> scenarios;
  std::string error;
  ASSERT_TRUE(ReadLiveScenarios(VORNELLE_LIVE_SCENARIOS, scenarios, error)) << error;
  std::vector<GoldenRecord> got;
  for (const LiveScenario& s : scenarios) {
    got.emplace_back();
    // Stops the test at once, because the record has its name by then but no sound worth
    // comparing.
    ASSERT_TRUE(PlayLiveScenario(s, got.back())) << s.name << ": no live machine";
  }
  EXPECT_TRUE(CheckRecords("live_scenarios.txt",
                           "The live scenarios of tests/web/scenarios.txt: host units", got));
}

}  // namespace
