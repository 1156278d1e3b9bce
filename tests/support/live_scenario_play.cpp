// One live scenario played through the product's C interface.
#include "support/live_scenario_play.h"

#include "c_api/vornelle.h"

// Feeds a scenario's commands in order to one synth, made at the scenario's sample rate and
// destroyed before the return. After each render call the callback gets the synth's output buffer
// with the frame count just asked for.
bool PlayScenario(const LiveScenario& scenario, LiveFrames frames, void* user) {
  VornelleSynth* synth = vornelle_create(scenario.sampleRate);
  if (synth == nullptr) return false;
  for (const LiveCommand& c : scenario.commands) {
    switch (c.kind) {
      case LiveCommand::kParam:
        vornelle_set_param(synth, c.a, c.b);
        break;
      case LiveCommand::kOn:
        vornelle_note_on(synth, c.a, c.b);
        break;
      case LiveCommand::kOff:
        vornelle_note_off(synth, c.a);
        break;
      case LiveCommand::kController:
        vornelle_controller(synth, c.a, c.b);
        break;
      case LiveCommand::kStop:
        vornelle_stop_all(synth);
        break;
      case LiveCommand::kRender:
        // For a render command, a is the frames per call and b the calls: a = 256, b = 3 gives
        // three callbacks of 256 samples.
        for (int32_t i = 0; i < c.b; ++i) {
          vornelle_render(synth, c.a);
          frames(user, vornelle_output(synth), c.a);
        }
        break;
    }
  }
  vornelle_destroy(synth);
  return true;
}
