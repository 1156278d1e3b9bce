// The live scenarios played through the product's C interface, one stored record each.
#include "live_runs.h"

#include "support/live_scenario_play.h"

bool PlayLiveScenario(const LiveScenario& scenario, GoldenRecord& record) {
  GoldenBegin(&record, scenario.name.c_str());
  return PlayScenario(
      scenario,
      [](void* user, const float* samples, int32_t count) {
        GoldenAdd(static_cast<GoldenRecord*>(user), samples, count);
      },
      &record);
}
