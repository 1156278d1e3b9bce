// The plug-in's state is its ports: a state saved with lilv, written out as text and read
// back, restored into a new instance gives every port its value and the same sound; a state
// saved before the Volume port existed loads at 0 dB; the eight factory presets load through
// lilv with the values their table gives (and leave the Volume alone).
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/presets/presets.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "in_process_instrument.h"
#include "live/factory_presets.h"
#include "scripts.h"
#include "test_host.h"

namespace {

// lilv's port value callbacks, reading and writing a test instance's control ports.
struct PortAccess {
  // Borrowed, not owned: the instance has to outlive the lilv call that is handed this struct.
  TestInstance* instance;
  // Goes up once for each value Set has written, which lets a test tell a port that was restored
  // from one that held the right value already.
  int restored = 0;

  // Gives -1 for a symbol the plug-in does not have and for ports that are not input controls,
  // such as the MIDI input or the level, so an index of 0 or more is one that Control() can take.
  static int32_t Index(const char* symbol) {
    const TestWorld& w = TestWorld::Get();
    LilvNode* s = lilv_new_string(w.world, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(w.plugin, s);
    // The search string belongs to the caller and is freed here; the port belongs to the plug-in
    // and must not be.
    lilv_node_free(s);
    if (port == nullptr) return -1;
    const uint32_t i = lilv_port_get_index(w.plugin, port);
    return i < kControlPorts || i == kPortVolume ? static_cast<int32_t>(i) : -1;
  }

  static const void* Get(const char* symbol, void* data, uint32_t* size, uint32_t* type) {
    PortAccess* a = static_cast<PortAccess*>(data);
    const int32_t i = Index(symbol);
    if (i < 0) {
      *size = 0;
      *type = 0;
      return nullptr;
    }
    *size = sizeof(float);
    *type = TestWorld::Get().urids.Map(LV2_ATOM__Float);
    // This is the address of the port's live buffer, not a copy, so the instance must stay alive
    // and its value unchanged while lilv reads it.
    return &a->instance->Control(static_cast<uint32_t>(i));
  }

  static void Set(const char* symbol, void* data, const void* value, uint32_t size, uint32_t type) {
    PortAccess* a = static_cast<PortAccess*>(data);
    const int32_t i = Index(symbol);
    // A failed ASSERT returns from Set alone: the port keeps its old value, `restored` is not
    // raised, and the test that called lilv goes on to its own checks.
    ASSERT_GE(i, 0) << symbol;
    UridMap& u = TestWorld::Get().urids;
    float v = 0.0f;
    // Type and size must both match before the bytes are read. A number that has been through text
    // need not come back as the Float that Get handed out, so Double, Int and Long are converted
    // as well.
    if (type == u.Map(LV2_ATOM__Float) && size == sizeof(float)) {
      v = *static_cast<const float*>(value);
    } else if (type == u.Map(LV2_ATOM__Double) && size == sizeof(double)) {
      v = static_cast<float>(*static_cast<const double*>(value));
    } else if (type == u.Map(LV2_ATOM__Int) && size == sizeof(int32_t)) {
      v = static_cast<float>(*static_cast<const int32_t*>(value));
    } else if (type == u.Map(LV2_ATOM__Long) && size == sizeof(int64_t)) {
      v = static_cast<float>(*static_cast<const int64_t*>(value));
    } else {
      FAIL() << symbol << " has a value of type " << u.Unmap(type);
    }
    a->instance->Control(static_cast<uint32_t>(i)) = v;
    ++a->restored;
  }
};

// The columns follow the port indices: waveform, strength, lowpass, shape, decay, release, then
// the Volume in dB. In the second row, for example, the lowpass is 40 and the release 120.
const PortValues kStateRows[] = {
    {{0, 128, 129, 32, 32, 32}, 0, "the defaults"},
    {{7, 90, 40, 100, 12, 120}, -9, "every port away from its default"},
    {{0, 0, 2, 1, 0, 0}, -60, "every minimum"},
    {{128, 128, 129, 128, 128, 127}, 6, "every maximum"},
    {{40.6f, 3.25f, 99.5f, 31.75f, 0.5f, 126.9f},
     -2.75f,
     "fractions: the port keeps what the host set"},
};

TEST(PluginState, SavedAndRestoredIntoANewInstanceGivesEveryPortBack) {
  TestWorld& w = TestWorld::Get();
  ASSERT_NE(w.plugin, nullptr);
  for (const PortValues& row : kStateRows) {
    SCOPED_TRACE(row.why);
    TestInstance original(48000);
    ASSERT_NE(original.instance, nullptr);
    original.Set(row);
    // The state is taken from an instance with a note sounding. The copy never receives that note,
    // so the comparison of sound below starts from a fresh instance that was given port values and
    // nothing else.
    original.Run(64, {NoteOn(0, 57, 100)});

    PortAccess from{&original};
    LilvState* saved =
        lilv_state_new_from_instance(w.plugin, original.instance, &w.urids.map, nullptr, nullptr,
                                     nullptr, nullptr, PortAccess::Get, &from, 0, nullptr);
    ASSERT_NE(saved, nullptr);
    // The text is allocated by lilv, so it goes back through lilv_free rather than free or delete.
    char* text = lilv_state_to_string(w.world, &w.urids.map, &w.urids.unmap, saved,
                                      "urn:kx:vornelle:test-state", nullptr);
    ASSERT_NE(text, nullptr);
    LilvState* loaded = lilv_state_new_from_string(w.world, &w.urids.map, text);
    ASSERT_NE(loaded, nullptr) << text;

    TestInstance copy(48000);
    ASSERT_NE(copy.instance, nullptr);
    PortAccess to{&copy};
    lilv_state_restore(loaded, copy.instance, PortAccess::Set, &to, 0, nullptr);
    // The first row equals the defaults, so comparing values alone would pass even if nothing had
    // been restored. The count shows that Set took all six parameters and the Volume.
    EXPECT_EQ(to.restored, static_cast<int>(kControlPorts + 1));
    for (uint32_t i = 0; i < kControlPorts; ++i) {
      // The comparison is exact on purpose: 40.6f has to survive the way to decimal text and back
      // without losing a bit.
      EXPECT_EQ(copy.controls[i], row.controls[i]) << "port " << i;
    }
    EXPECT_EQ(copy.volume, row.volume);

    // What the restored instance plays is what the Instrument plays with those values.
    Script script = SteadyScripts()[0];
    for (uint32_t i = 0; i < kControlPorts; ++i) script.controls.push_back({0, i, row.controls[i]});
    script.controls.push_back({0, kPortVolume, row.volume});
    // The copy plays the notes without the control changes, because Play would write those into
    // the ports itself and so hide a value that the restore had missed.
    Script bare = script;
    bare.controls.clear();
    // With 12000 frames in blocks of 256 this is 46 full runs and a last one of 224 frames, and
    // every sample must be equal, not merely close.
    EXPECT_TRUE(copy.Play(bare, 256) == PlayInProcess(script, 256, 48000));

    lilv_free(text);
    lilv_state_free(loaded);
    lilv_state_free(saved);
  }
}

// A state as the plug-in with eight ports (the parameters, the MIDI input and the output) saved
// it, before the Volume, level and activity ports were appended.
const char* const kEightPortState = R"(@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .

<urn:kx:vornelle:eight-port-state>
	a pset:Preset ;
	lv2:appliesTo <urn:kx:vornelle> ;
	rdfs:label "saved with eight ports" ;
	lv2:port [
		lv2:symbol "decay" ;
		pset:value 12.0
	] , [
		lv2:symbol "lowpass" ;
		pset:value 40.0
	] , [
		lv2:symbol "release" ;
		pset:value 120.0
	] , [
		lv2:symbol "shape" ;
		pset:value 100.0
	] , [
		lv2:symbol "strength" ;
		pset:value 90.0
	] , [
		lv2:symbol "waveform" ;
		pset:value 7.0
	] .
)";

TEST(PluginState, AStateSavedWithEightPortsLoadsWithTheVolumeAtItsDefault) {
  TestWorld& w = TestWorld::Get();
  ASSERT_NE(w.plugin, nullptr);
  LilvState* loaded = lilv_state_new_from_string(w.world, &w.urids.map, kEightPortState);
  ASSERT_NE(loaded, nullptr);
  TestInstance plugin(48000);
  ASSERT_NE(plugin.instance, nullptr);
  PortAccess to{&plugin};
  lilv_state_restore(loaded, plugin.instance, PortAccess::Set, &to, 0, nullptr);
  // One fewer than in the test above: the text has no value for the Volume, so Set is not called
  // for it.
  EXPECT_EQ(to.restored, static_cast<int>(kControlPorts));
  // In port order, while the text lists its ports by name. Set finds each one by symbol, so the
  // order in the text does not matter.
  const float want[kControlPorts] = {7, 90, 40, 100, 12, 120};
  for (uint32_t i = 0; i < kControlPorts; ++i) {
    EXPECT_EQ(plugin.controls[i], want[i]) << "port " << i;
  }
  // This 0 is the default that the TestInstance constructor read from the Turtle, still there
  // after the restore.
  EXPECT_EQ(plugin.volume, 0.0f) << "0 dB: the session sounds as it did";

  Script script = SteadyScripts()[0];
  for (uint32_t i = 0; i < kControlPorts; ++i) script.controls.push_back({0, i, want[i]});
  Script bare = script;
  bare.controls.clear();
  EXPECT_TRUE(plugin.Play(bare, 256) == PlayInProcess(script, 256, 48000));
  lilv_state_free(loaded);
}

TEST(PluginPresets, EightFactoryPresetsLoadWithTheirValues) {
  TestWorld& w = TestWorld::Get();
  ASSERT_NE(w.plugin, nullptr);
  LilvNode* presetClass = w.Uri(LV2_PRESETS__Preset);
  LilvNodes* presets = lilv_plugin_get_related(w.plugin, presetClass);
  ASSERT_EQ(lilv_nodes_size(presets), static_cast<unsigned>(kFactoryPresetCount));
  std::set<std::string> labels;
  LILV_FOREACH(nodes, it, presets) {
    const LilvNode* preset = lilv_nodes_get(presets, it);
    const std::string uri = lilv_node_as_uri(preset);
    SCOPED_TRACE(uri);
    const FactoryPreset* row = nullptr;
    for (const FactoryPreset& p : kFactoryPresets) {
      // A preset is matched to its row by its whole URI, the prefix followed by the slug; one that
      // fits no row leaves `row` null and ends the test.
      if (uri == std::string(kPresetUriPrefix) + p.slug) row = &p;
    }
    ASSERT_NE(row, nullptr);
    // Finding a preset's URI does not load its contents. They must be in the world before lilv can
    // build a state from them.
    lilv_world_load_resource(w.world, preset);
    LilvState* state = lilv_state_new_from_world(w.world, &w.urids.map, preset);
    ASSERT_NE(state, nullptr);
    EXPECT_STREQ(lilv_state_get_label(state), row->label);
    labels.insert(row->label);

    TestInstance plugin(44100);
    ASSERT_NE(plugin.instance, nullptr);
    // -1 lies below all the minimums in kStateRows, so a port that the preset leaves out fails the
    // checks on value and range.
    for (float& c : plugin.controls) c = -1.0f;
    // Neither the default nor a limit of the Volume, so a preset that set it to 0 dB would be
    // noticed.
    plugin.volume = -7.0f;
    PortAccess to{&plugin};
    lilv_state_restore(state, plugin.instance, PortAccess::Set, &to, 0, nullptr);
    EXPECT_EQ(plugin.volume, -7.0f) << "a preset is a sound, not a level";
    for (uint32_t i = 0; i < kControlPorts; ++i) {
      EXPECT_EQ(plugin.controls[i], static_cast<float>(row->values[i])) << "port " << i;
      EXPECT_GE(plugin.controls[i], kParamSpecs[i].minValue);
      EXPECT_LE(plugin.controls[i], kParamSpecs[i].maxValue);
    }
    lilv_state_free(state);
  }
  // The set drops duplicates, so two presets with one label would make it smaller than the table.
  EXPECT_EQ(labels.size(), static_cast<size_t>(kFactoryPresetCount)) << "each its own name";
  lilv_nodes_free(presets);
  lilv_node_free(presetClass);
}

}  // namespace
