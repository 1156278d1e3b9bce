// The bundle as a host reads it through lilv: found on LV2_PATH in the build, an instrument that
// requires urid:map, its maintainer, license and version, the machine's six global parameters as
// integer control ports with their names, ranges and defaults, one MIDI input and one mono
// output, the Volume, level and activity ports after them; every port's comment, the scale
// points of the table and the dB units; instantiation and its refusals.
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "lv2_ports.h"
#include "lv2_version.h"
#include "machine/param_table.h"
#include "scale_points.h"
#include "test_host.h"
#include "version.h"

namespace {

// Compares what lilv reports about the built bundle with the C++ tables and constants, so that
// bundle data and code cannot drift apart unnoticed. The fixture holds the world that
// TestWorld::Get() hands out, and the tests query its one plugin. SetUp must pass first: a fatal
// failure there keeps the test body from running, so the bodies use the plugin pointer without
// checking it again. Port tests address ports by index, which ties the bundle's port order to the
// enumeration in the code. Only the last test goes beyond reading data and creates instances.
class PluginDescription : public ::testing::Test {
 protected:
  void SetUp() override {
    // Checked before the plugin so that a missing variable is reported as such, not as a missing
    // plugin.
    ASSERT_NE(std::getenv("LV2_PATH"), nullptr) << "the tests find the bundle through LV2_PATH";
    ASSERT_NE(w.plugin, nullptr) << kPluginUri << " is not on LV2_PATH " << std::getenv("LV2_PATH");
  }
  // The answer is kept in a local because the class node belongs to the caller and has to be freed
  // before returning.
  bool PortIs(const LilvPort* port, const char* classUri) {
    LilvNode* c = w.Uri(classUri);
    const bool is = lilv_port_is_a(w.plugin, port, c);
    lilv_node_free(c);
    return is;
  }
  TestWorld& w = TestWorld::Get();
};

TEST_F(PluginDescription, ComesFromTheBundleInTheBuild) {
  const LilvNode* bundle = lilv_plugin_get_bundle_uri(w.plugin);
  char* path = lilv_file_uri_parse(lilv_node_as_uri(bundle), nullptr);
  // A bundle is a directory and its URI ends in a slash, which the build's path lacks, hence the
  // added one. Comparing paths catches a run that picked up another copy of the plugin from
  // LV2_PATH.
  EXPECT_EQ(std::string(path), std::string(VORNELLE_LV2_BUNDLE_DIR) + "/");
  lilv_free(path);
  // lilv hands this name node over to the caller, while the bundle URI above stays lilv's own and
  // must not be freed.
  LilvNode* name = lilv_plugin_get_name(w.plugin);
  EXPECT_STREQ(lilv_node_as_string(name), "kx vornelle");
  lilv_node_free(name);
}

TEST_F(PluginDescription, IsAnInstrumentThatRequiresUridMap) {
  const LilvNode* cls = lilv_plugin_class_get_uri(lilv_plugin_get_class(w.plugin));
  EXPECT_STREQ(lilv_node_as_uri(cls), LV2_CORE__InstrumentPlugin);
  LilvNodes* required = lilv_plugin_get_required_features(w.plugin);
  // Exactly one, because a host refuses a plugin that requires a feature it does not offer: any
  // further requirement would shut out hosts that have only urid:map. It is fatal because the next
  // line reads the first entry.
  ASSERT_EQ(lilv_nodes_size(required), 1u);
  EXPECT_STREQ(lilv_node_as_uri(lilv_nodes_get(required, lilv_nodes_begin(required))),
               LV2_URID__map);
  lilv_nodes_free(required);
}

// What hosts show beside the name: the maker (Ardour said "Unknown" without one), the license,
// and the version, the project's own with the minor and micro numbers LV2 reads.
TEST_F(PluginDescription, NamesItsMaintainerLicenseAndVersion) {
  LilvNode* author = lilv_plugin_get_author_name(w.plugin);
  ASSERT_NE(author, nullptr);
  EXPECT_STREQ(lilv_node_as_string(author), "kx vornelle developers");
  lilv_node_free(author);

  struct Property {
    const char* uri;
    const char* expected;  // a URI, or an integer's text
    bool integer;          // hosts read the versions as integer literals only
  };
  constexpr Lv2Version kVersion =
      Lv2VersionOf(VORNELLE_VERSION_MAJOR, VORNELLE_VERSION_MINOR, VORNELLE_VERSION_PATCH);
  // These strings need names of their own: the property rows keep only c_str() pointers, which
  // would dangle if they came from temporaries.
  const std::string minor = std::to_string(kVersion.minor);
  const std::string micro = std::to_string(kVersion.micro);
  const Property properties[] = {
      {"http://usefulinc.com/ns/doap#license", "https://spdx.org/licenses/MIT", false},
      {LV2_CORE__minorVersion, minor.c_str(), true},
      {LV2_CORE__microVersion, micro.c_str(), true},
  };
  for (const Property& p : properties) {
    LilvNode* predicate = w.Uri(p.uri);
    LilvNodes* values = lilv_plugin_get_value(w.plugin, predicate);
    // A property with no values counts as 0 here, so the failure names its URI instead of the loop
    // going on to read a first value that does not exist.
    ASSERT_EQ(values != nullptr ? lilv_nodes_size(values) : 0u, 1u) << p.uri;
    const LilvNode* v = lilv_nodes_get(values, lilv_nodes_begin(values));
    // Wrapping one side in std::string makes this compare text; two char pointers would be
    // compared as addresses.
    EXPECT_EQ(lilv_node_as_string(v), std::string(p.expected)) << p.uri;
    EXPECT_EQ(lilv_node_is_int(v), p.integer) << p.uri;
    lilv_nodes_free(values);
    lilv_node_free(predicate);
  }
}

TEST_F(PluginDescription, ControlPortsFollowTheParameterTable) {
  ASSERT_EQ(lilv_plugin_get_num_ports(w.plugin), kPortCount);
  // The same i picks the port and the table row, so reordering either one alone fails here.
  for (uint32_t i = 0; i < kControlPorts; ++i) {
    const ParameterSpec& param = kParamSpecs[i];
    SCOPED_TRACE(param.name);
    const LilvPort* port = lilv_plugin_get_port_by_index(w.plugin, i);
    EXPECT_TRUE(PortIs(port, LV2_CORE__InputPort));
    EXPECT_TRUE(PortIs(port, LV2_CORE__ControlPort));
    LilvNode* name = lilv_port_get_name(w.plugin, port);
    EXPECT_STREQ(lilv_node_as_string(name), param.name);
    lilv_node_free(name);
    std::string symbol = param.name;
    // The symbol has to be the name with nothing changed but its case. The cast to unsigned char
    // is needed because tolower is undefined for negative values other than EOF.
    for (char& c : symbol) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The symbol node stays with the port, so unlike the name it is not freed.
    EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(w.plugin, port)), symbol.c_str());
    LilvNode* integer = w.Uri(LV2_CORE__integer);
    EXPECT_TRUE(lilv_port_has_property(w.plugin, port, integer));
    lilv_node_free(integer);
    LilvNode* def = nullptr;
    LilvNode* min = nullptr;
    LilvNode* max = nullptr;
    lilv_port_get_range(w.plugin, port, &def, &min, &max);
    ASSERT_TRUE(def != nullptr && min != nullptr && max != nullptr);
    // The type is checked apart from the value because lilv_node_as_int gives 0 for a node that is
    // not an integer, which could pass for a real 0 in the table.
    EXPECT_TRUE(lilv_node_is_int(def) && lilv_node_is_int(min) && lilv_node_is_int(max));
    EXPECT_EQ(lilv_node_as_int(def), param.defaultValue);
    EXPECT_EQ(lilv_node_as_int(min), param.minValue);
    EXPECT_EQ(lilv_node_as_int(max), param.maxValue);
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);
  }
}

TEST_F(PluginDescription, OneMidiInputAndOneMonoOutput) {
  const LilvPort* midi = lilv_plugin_get_port_by_index(w.plugin, kPortMidiIn);
  EXPECT_TRUE(PortIs(midi, LV2_CORE__InputPort));
  EXPECT_TRUE(PortIs(midi, LV2_ATOM__AtomPort));
  LilvNode* midiEvent = w.Uri(LV2_MIDI__MidiEvent);
  EXPECT_TRUE(lilv_port_supports_event(w.plugin, midi, midiEvent));
  lilv_node_free(midiEvent);
  LilvNode* bufferType = w.Uri(LV2_ATOM__bufferType);
  LilvNodes* buffers = lilv_port_get_value(w.plugin, midi, bufferType);
  ASSERT_EQ(lilv_nodes_size(buffers), 1u);
  EXPECT_STREQ(lilv_node_as_uri(lilv_nodes_get(buffers, lilv_nodes_begin(buffers))),
               LV2_ATOM__Sequence);
  lilv_nodes_free(buffers);
  lilv_node_free(bufferType);

  const LilvPort* out = lilv_plugin_get_port_by_index(w.plugin, kPortOut);
  EXPECT_TRUE(PortIs(out, LV2_CORE__OutputPort));
  EXPECT_TRUE(PortIs(out, LV2_CORE__AudioPort));
  LilvNode* audio = w.Uri(LV2_CORE__AudioPort);
  LilvNode* input = w.Uri(LV2_CORE__InputPort);
  LilvNode* atom = w.Uri(LV2_ATOM__AtomPort);
  // The class list is variadic and must end in nullptr. One audio port in total, already known to
  // be an output, also rules out an audio input and a second channel.
  EXPECT_EQ(lilv_plugin_get_num_ports_of_class(w.plugin, audio, nullptr), 1u);
  // The MIDI input is the one atom port, so this also rules out an atom output.
  EXPECT_EQ(lilv_plugin_get_num_ports_of_class(w.plugin, atom, nullptr), 1u);
  // The parameters, the MIDI input and the Volume.
  EXPECT_EQ(lilv_plugin_get_num_ports_of_class(w.plugin, input, nullptr), kControlPorts + 2);
  lilv_node_free(audio);
  lilv_node_free(input);
  lilv_node_free(atom);
}

TEST_F(PluginDescription, VolumeLevelAndActivityFollowTheOutput) {
  struct Row {
    uint32_t index;
    const char* symbol;
    const char* name;
    const char* direction;
    double min, max;
    bool hasDefault;
    double def;
    bool integer;
  };
  // Where hasDefault is false, def is a filler that is never compared. The limits are whole
  // numbers a float holds exactly: the largest, 16777215, is 2^24 - 1, and floats represent every
  // integer up to 2^24.
  const Row kRows[] = {
      {kPortVolume, "volume", "Volume", LV2_CORE__InputPort, -60, 6, true, 0, false},
      {kPortLevel, "level", "Level", LV2_CORE__OutputPort, -90, 6, false, 0, false},
      {kPortActivity, "activity", "Activity", LV2_CORE__OutputPort, 0, 16777215, false, 0, true},
  };
  LilvNode* integer = w.Uri(LV2_CORE__integer);
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.symbol);
    const LilvPort* port = lilv_plugin_get_port_by_index(w.plugin, r.index);
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(PortIs(port, LV2_CORE__ControlPort));
    EXPECT_TRUE(PortIs(port, r.direction));
    EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(w.plugin, port)), r.symbol);
    LilvNode* name = lilv_port_get_name(w.plugin, port);
    EXPECT_STREQ(lilv_node_as_string(name), r.name);
    lilv_node_free(name);
    EXPECT_EQ(lilv_port_has_property(w.plugin, port, integer), r.integer);
    LilvNode* def = nullptr;
    LilvNode* min = nullptr;
    LilvNode* max = nullptr;
    lilv_port_get_range(w.plugin, port, &def, &min, &max);
    ASSERT_TRUE(min != nullptr && max != nullptr);
    // lilv_node_as_float also converts integer nodes, so the bundle may write a limit as -60 or
    // -60.0. Exact equality works because the expected limits are exact in float.
    EXPECT_EQ(lilv_node_as_float(min), r.min);
    EXPECT_EQ(lilv_node_as_float(max), r.max);
    // The two output ports must have no default at all; a default of 0 would fail too.
    EXPECT_EQ(def != nullptr, r.hasDefault);
    if (def != nullptr) {
      EXPECT_EQ(lilv_node_as_float(def), r.def);
    }
    // def is null for the output rows, so this relies on lilv_node_free accepting null.
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);
  }
  lilv_node_free(integer);
}

// What a host shows beside each port: its comment (the parameters' own descriptions), its
// labelled values as the table has them, and a unit only where it holds at every rate.
TEST_F(PluginDescription, EveryPortSaysWhatItDoesInItsComment) {
  LilvNode* comment = w.Uri(LILV_NS_RDFS "comment");
  for (uint32_t i = 0; i < kPortCount; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(w.plugin, i);
    LilvNodes* texts = lilv_port_get_value(w.plugin, port, comment);
    ASSERT_EQ(texts != nullptr ? lilv_nodes_size(texts) : 0u, 1u) << "port " << i;
    const std::string text = lilv_node_as_string(lilv_nodes_get(texts, lilv_nodes_begin(texts)));
    if (i < kControlPorts) {
      EXPECT_EQ(text, kParamDescriptions[i]) << "port " << i;
    } else {
      // There is no table to compare these ports with, so a length above 20 characters only rules
      // out an empty comment or one that merely repeats a short name such as "Volume".
      EXPECT_GT(text.size(), 20u) << "port " << i << ": " << text;
    }
    lilv_nodes_free(texts);
  }
  lilv_node_free(comment);
}

TEST_F(PluginDescription, ScalePointsAreTheTables) {
  // Covers every port, not just those with labels: a port without table entries must show none, so
  // stray points in the bundle fail as well as missing ones.
  for (uint32_t i = 0; i < kPortCount; ++i) {
    SCOPED_TRACE("port " + std::to_string(i));
    const LilvPort* port = lilv_plugin_get_port_by_index(w.plugin, i);
    // Maps keyed by value make the comparison independent of the order in which lilv returns the
    // points.
    std::map<float, std::string> shown;
    LilvScalePoints* points = lilv_port_get_scale_points(w.plugin, port);
    LILV_FOREACH(scale_points, it, points) {
      const LilvScalePoint* p = lilv_scale_points_get(points, it);
      // The label is copied into a std::string here because the node belongs to the points, which
      // are freed before the comparison.
      shown[lilv_node_as_float(lilv_scale_point_get_value(p))] =
          lilv_node_as_string(lilv_scale_point_get_label(p));
    }
    lilv_scale_points_free(points);
    std::map<float, std::string> table;
    for (const ScalePoint& p : ScalePointsOf(i)) table[p.value] = p.label;
    EXPECT_EQ(shown, table);
  }
}

TEST_F(PluginDescription, DecibelPortsCarryTheirUnitAndNoOtherPortDoes) {
  LilvNode* unit = w.Uri("http://lv2plug.in/ns/extensions/units#unit");
  for (uint32_t i = 0; i < kPortCount; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(w.plugin, i);
    LilvNodes* units = lilv_port_get_value(w.plugin, port, unit);
    // Any other port must carry no unit, so giving one to a parameter means changing this
    // condition too.
    const bool decibels = i == kPortVolume || i == kPortLevel;
    ASSERT_EQ(units != nullptr ? lilv_nodes_size(units) : 0u, decibels ? 1u : 0u) << "port " << i;
    if (decibels) {
      EXPECT_STREQ(lilv_node_as_uri(lilv_nodes_get(units, lilv_nodes_begin(units))),
                   "http://lv2plug.in/ns/extensions/units#db");
    }
    lilv_nodes_free(units);
  }
  lilv_node_free(unit);
}

struct InstantiateRow {
  double rate;
  bool withMap;
  bool succeeds;
  const char* why;
};

// Both limits are tested from each side: 8000 and 768000 play, 7999 and 768001 do not. The row
// without urid:map uses a rate that succeeds elsewhere, so only the missing feature can explain
// the refusal. NaN needs its own row because ordered comparisons with it are false: a check that
// only rejects rate < 8000 or rate > 768000 would let it through.
const InstantiateRow kInstantiateRows[] = {
    {44100.0, true, true, "a usual rate"},
    {48000.0, true, true, "another usual rate"},
    {192000.0, true, true, "a high rate"},
    {8000.0, true, true, "the lowest rate it plays at"},
    {7999.0, true, false, "just below the lowest rate"},
    {768000.0, true, true, "the highest rate it plays at"},
    {768001.0, true, false, "just above the highest rate"},
    {94.0, true, false, "a rate where the DC blocker would run the output to infinity"},
    {1.0, true, false, "the lowest rate the machine holds, far too low to play"},
    {44100.0, false, false, "urid:map is required"},
    {0.0, true, false, "no rate"},
    {-48000.0, true, false, "a negative rate"},
    {std::nan(""), true, false, "not a number"},
    {4294967296.0, true, false, "beyond what the machine holds (int32)"},
};

TEST_F(PluginDescription, InstantiatesFrom8000To768000HzWithUridMap) {
  // An empty feature list is still an array ending in null, as LV2 expects, not a null pointer.
  const LV2_Feature* none[] = {nullptr};
  for (const InstantiateRow& r : kInstantiateRows) {
    LilvInstance* i = lilv_plugin_instantiate(w.plugin, r.rate, r.withMap ? w.features : none);
    EXPECT_EQ(i != nullptr, r.succeeds) << r.why;
    if (i != nullptr) lilv_instance_free(i);
  }
}

}  // namespace
