// The C interface's levels: the dB-to-gain rule, the Volume's range and the peak meter, as the
// live machine's front ends use them.
#include <cmath>
#include <limits>
#include <new>

#include "c_api/checks.h"
#include "c_api/problem.h"
#include "c_api/vornelle.h"
#include "live/level_meter.h"
#include "live/live_machine.h"
#include "live/volume.h"

// Gives C callers the volume constants, the dB-to-gain rule and a peak meter behind an opaque
// handle. A meter is opened for one sample rate, fed runs of samples, read in dB as often as
// wanted, and closed by the caller, who owns it. The level is carried in the handle from one
// process call to the next until a reset. The calls that feed, read or reset a meter test the
// handle for null first.
struct VornelleMeter {
  LevelMeter meter;
};

double vornelle_volume_lowest_db() { return kVolumeLowestDb; }

double vornelle_volume_highest_db() { return kVolumeHighestDb; }

double vornelle_volume_default_db() { return kVolumeDefaultDb; }

double vornelle_gain_from_db(double db) { return GainFromDb(db); }

double vornelle_meter_floor_db() { return kMeterFloorDb; }

VornelleMeter* vornelle_meter_open(int32_t sampleRate, int32_t* error) {
  int32_t code = VORNELLE_OK;
  VornelleMeter* meter = nullptr;
  if (sampleRate < kLiveLowestRate || sampleRate > kLiveHighestRate) {
    code = Refuse(VORNELLE_ERROR_ARGUMENT, "sample rate %d is outside %d..%d", sampleRate,
                  kLiveLowestRate, kLiveHighestRate);
  } else {
    // The nothrow form turns a refusing heap into a null pointer, so no exception crosses the C
    // boundary.
    meter = new (std::nothrow) VornelleMeter;
    if (meter == nullptr) {
      code = Refuse(VORNELLE_ERROR_MEMORY, "the meter could not be created (out of memory)");
    } else {
      meter->meter.Init(sampleRate);
    }
  }
  // Written on success too, so an old code in the caller's variable does not survive; a caller may
  // pass null and go by the returned pointer.
  if (error != nullptr) *error = code;
  return meter;
}

int32_t vornelle_meter_process(VornelleMeter* meter, const float* samples, int32_t count) {
  const int32_t checked = CheckHandle(meter, "meter");
  if (checked != VORNELLE_OK) return checked;
  if (count < 0) return Refuse(VORNELLE_ERROR_ARGUMENT, "count %d is negative", count);
  // Null samples are accepted with a count of 0, so an empty run is not an error.
  if (samples == nullptr && count > 0) {
    return Refuse(VORNELLE_ERROR_ARGUMENT, "no samples for a count of %d", count);
  }
  meter->meter.Process(samples, count);
  return VORNELLE_OK;
}

double vornelle_meter_db(const VornelleMeter* meter) {
  // A level is itself a double, possibly negative, so an error code could pass for one; NaN
  // cannot, but callers must test it with isnan because it compares unequal even to itself.
  if (CheckHandle(meter, "meter") != VORNELLE_OK) return std::numeric_limits<double>::quiet_NaN();
  return meter->meter.Db();
}

int32_t vornelle_meter_reset(VornelleMeter* meter) {
  const int32_t checked = CheckHandle(meter, "meter");
  if (checked != VORNELLE_OK) return checked;
  meter->meter.Reset();
  return VORNELLE_OK;
}

// Deleting null does nothing, so the result of a failed open may be passed here.
void vornelle_meter_close(VornelleMeter* meter) { delete meter; }
