// The C interface's levels as a page uses them: the Volume's range, dB as a gain, and the peak
// meter opened at the ends of the live rates and refused past them, its calls' refusals with
// their codes and words, and its readings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "c_api/vornelle.h"

namespace {

// Calls the level functions of the C interface directly, with no synth or song behind them. The
// gain conversion is a plain function, while a meter is a handle that is opened at a rate, fed
// blocks, read in dB and closed. Range ends and the floor are compared exactly, computed levels
// within a tolerance. NaN is the answer where there is no number to give: for a NaN in dB and for
// a reading without a meter.
TEST(CLevels, VolumeRangeAndGain) {
  EXPECT_EQ(vornelle_volume_lowest_db(), -60.0);
  EXPECT_EQ(vornelle_volume_highest_db(), 6.0);
  EXPECT_EQ(vornelle_volume_default_db(), 0.0);
  EXPECT_EQ(vornelle_gain_from_db(0.0), 1.0) << "exactly 1 at 0 dB";
  EXPECT_NEAR(vornelle_gain_from_db(-20.0), 0.1, 1e-16);
  EXPECT_NEAR(vornelle_gain_from_db(-60.0), 0.001, 1e-18);
  EXPECT_NEAR(vornelle_gain_from_db(6.0), 1.9952623149688795, 1e-15);
  EXPECT_TRUE(std::isnan(vornelle_gain_from_db(std::nan(""))));
}

TEST(CLevels, MeterOpensAtTheLiveRatesOnly) {
  struct Row {
    int32_t rate;
    bool opens;
  };
  for (const Row& r : {Row{8000, true}, Row{7999, false}, Row{768000, true}, Row{768001, false},
                       Row{0, false}, Row{-44100, false}}) {
    // Open must overwrite this start value on success as well as on refusal, or the check of the
    // code fails.
    int32_t error = 12345;
    VornelleMeter* m = vornelle_meter_open(r.rate, &error);
    EXPECT_EQ(m != nullptr, r.opens) << r.rate;
    EXPECT_EQ(error, r.opens ? VORNELLE_OK : VORNELLE_ERROR_ARGUMENT) << r.rate;
    if (!r.opens) {
      EXPECT_EQ(std::string(vornelle_problem()),
                "sample rate " + std::to_string(r.rate) + " is outside 8000..768000");
    }
    // A refused rate leaves m NULL, so four of the six rows also close a NULL meter.
    vornelle_meter_close(m);
  }
  VornelleMeter* m = vornelle_meter_open(44100, nullptr);
  EXPECT_NE(m, nullptr) << "the error pointer may be NULL";
  vornelle_meter_close(m);
  vornelle_meter_close(nullptr);
}

TEST(CLevels, MeterRefusesWhatItCannotMeasure) {
  VornelleMeter* m = vornelle_meter_open(48000, nullptr);
  ASSERT_NE(m, nullptr);
  const float one = 1.0f;
  struct Row {
    VornelleMeter* meter;
    const float* samples;
    int32_t count;
    int32_t code;
    const char* problem;
  };
  // Each refused row has a single fault, so its words can only come from that check. The last row
  // shows that NULL samples are accepted when the count is 0.
  const Row kRows[] = {
      {nullptr, &one, 1, VORNELLE_ERROR_ARGUMENT, "no meter (NULL)"},
      {m, &one, -1, VORNELLE_ERROR_ARGUMENT, "count -1 is negative"},
      {m, nullptr, 1, VORNELLE_ERROR_ARGUMENT, "no samples for a count of 1"},
      {m, nullptr, 0, VORNELLE_OK, nullptr},
  };
  for (const Row& r : kRows) {
    EXPECT_EQ(vornelle_meter_process(r.meter, r.samples, r.count), r.code);
    if (r.problem != nullptr) {
      EXPECT_STREQ(vornelle_problem(), r.problem);
    }
  }
  EXPECT_TRUE(std::isnan(vornelle_meter_db(nullptr)));
  EXPECT_STREQ(vornelle_problem(), "no meter (NULL)");
  EXPECT_EQ(vornelle_meter_reset(nullptr), VORNELLE_ERROR_ARGUMENT);
  // Had a refused call measured the sample of 1.0, the meter would read 0 dB here instead of its
  // floor.
  EXPECT_EQ(vornelle_meter_db(m), -90.0) << "the refusals measured nothing";
  vornelle_meter_close(m);
}

TEST(CLevels, MeterReadsPeaksAboveItsFloor) {
  VornelleMeter* m = vornelle_meter_open(48000, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(vornelle_meter_floor_db(), -90.0);
  EXPECT_EQ(vornelle_meter_db(m), vornelle_meter_floor_db()) << "silence before any sample";
  const std::vector<float> block = {0.1f, 0.25f, -0.5f};  // the peak last
  EXPECT_EQ(vornelle_meter_process(m, block.data(), 3), VORNELLE_OK);
  EXPECT_NEAR(vornelle_meter_db(m), -6.0205999132796239, 1e-6);
  // 300 ms held at 48000 Hz, then 100 ms falling at 60 dB a second.
  const std::vector<float> silence(14400 + 4800, 0.0f);
  // The hold runs from the last sample of the block: 14400 frames are 0.3 s, and the other 4800
  // are 0.1 s of fall, 6 dB. With the peak one sample earlier the fall would be 60 / 48000 =
  // 0.00125 dB longer, far outside the tolerance.
  EXPECT_EQ(vornelle_meter_process(m, silence.data(), 14400 + 4800), VORNELLE_OK);
  EXPECT_NEAR(vornelle_meter_db(m), -6.0205999132796239 - 6.0, 1e-6);
  EXPECT_EQ(vornelle_meter_reset(m), VORNELLE_OK);
  EXPECT_EQ(vornelle_meter_db(m), -90.0);
  vornelle_meter_close(m);
}

}  // namespace
