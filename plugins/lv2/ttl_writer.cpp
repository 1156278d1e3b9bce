// Writes the bundle's Turtle at build time: the manifest, the plug-in's description with its
// ports ranged and defaulted from the machine's parameter table, and one file per preset.
#include <cstdio>
#include <string>

#include "live/factory_presets.h"
#include "lv2_ports.h"
#include "lv2_version.h"
#include "machine/param_table.h"
#include "scale_points.h"
#include "version.h"

namespace {

// What the ports added after the parameters do, in a user's words, as the parameters' own
// descriptions say what they do.
constexpr const char* kMidiInComment =
    "Notes to play, on any channel, with the sustain pedal, volume and expression.";
constexpr const char* kOutComment = "The instrument's sound, mono.";
constexpr const char* kVolumeComment =
    "The output's volume in dB: 0 plays the sound as it is, -60 is a thousandth of it, +6 "
    "about twice. A change glides over a few milliseconds, so moving it does not click.";
constexpr const char* kLevelComment =
    "The output's peak in dB, 0 at full scale, held for 300 ms and then falling, so that no "
    "clip goes unseen; -90 is silence.";
constexpr const char* kActivityComment =
    "Counts the notes received; it changes with every new note, for an activity light.";

// A text as a Turtle string's contents: quotes and backslashes escaped.
std::string Quoted(const char* text) {
  std::string s;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '"' || *c == '\\') s += '\\';
    s += *c;
  }
  return s;
}

// A float as Turtle reads a decimal: "-60.0", "0.0", "6.0" (the %g of a whole number has no
// point and would be read as an integer).
std::string Decimal(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  std::string s = text;
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// Closes a port's description and opens the next one's.
constexpr const char* kNextPort = "\t] , [\n";

// A port's classes, index, symbol, name and comment, each followed by " ;".
void PortHead(std::FILE* f, const char* classes, uint32_t index, const char* symbol,
              const char* name, const char* comment) {
  std::fprintf(f,
               "\t\ta %s ;\n\t\tlv2:index %u ;\n\t\tlv2:symbol \"%s\" ;\n\t\tlv2:name \"%s\" ;\n"
               "\t\trdfs:comment \"%s\" ;\n",
               classes, index, symbol, name, Quoted(comment).c_str());
}

// A float port's range, in decimals.
void Range(std::FILE* f, double low, double high) {
  std::fprintf(f, "\t\tlv2:minimum %s ;\n\t\tlv2:maximum %s ;\n", Decimal(low).c_str(),
               Decimal(high).c_str());
}

// The port's scale points, each followed by " ;" for the port's next property; integer ports
// write their values as integers.
void ScalePoints(std::FILE* f, uint32_t port, bool integer) {
  for (const ScalePoint& p : ScalePointsOf(port)) {
    const std::string value =
        integer ? std::to_string(static_cast<int32_t>(p.value)) : Decimal(p.value);
    std::fprintf(f,
                 "\t\tlv2:scalePoint [\n\t\t\trdfs:label \"%s\" ;\n\t\t\trdf:value %s\n\t\t] ;\n",
                 Quoted(p.label).c_str(), value.c_str());
  }
}

const char* const kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:  <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";
// The window's file names more vocabularies.
const char* const kUiPrefixes =
    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix param: <http://lv2plug.in/ns/ext/parameters#> .\n"
    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n";
constexpr const char* kUiTurtle = "kx-vornelle-ui.ttl";

void Manifest(std::FILE* f) {
  std::fputs(kPrefixes, f);
  // The window's file with the plug-in's: a host loads both with the plug-in's description, and
  // one without windows passes over what it does not know.
  std::fprintf(f, "<%s>\n\ta lv2:Plugin ;\n\tlv2:binary <%s> ;\n\trdfs:seeAlso <%s> , <%s> .\n",
               kPluginUri, kPluginBinary, kPluginTurtle, kUiTurtle);
  for (const FactoryPreset& p : kFactoryPresets) {
    std::fprintf(f,
                 "\n<%s%s>\n\ta pset:Preset ;\n\tlv2:appliesTo <%s> ;\n\trdfs:seeAlso <%s.ttl> .\n",
                 kPresetUriPrefix, p.slug, kPluginUri, p.slug);
  }
}

void Plugin(std::FILE* f) {
  std::fputs(kPrefixes, f);
  std::fprintf(f, "<%s>\n", kPluginUri);
  std::fputs(
      // A doap:Project too: the maintainer and the license are a project's properties.
      "\ta lv2:Plugin , lv2:InstrumentPlugin , doap:Project ;\n"
      "\tdoap:name \"kx vornelle\" ;\n"
      "\trdfs:comment \"A 16-voice wavetable synthesiser: one wave built from a sawtooth's "
      "spectrum with drawn phases, read twice in a row under a simple envelope.\" ;\n"
      "\tdoap:maintainer [\n"
      "\t\ta foaf:Person ;\n"
      "\t\tfoaf:name \"kx vornelle developers\"\n"
      "\t] ;\n"
      "\tdoap:license <https://spdx.org/licenses/MIT> ;\n"
      "\tlv2:requiredFeature urid:map ;\n"
      "\tlv2:optionalFeature lv2:hardRTCapable ;\n",
      f);
  static_assert(Lv2VersionFits(VORNELLE_VERSION_MINOR), "the LV2 minor version would overflow");
  constexpr Lv2Version kVersion =
      Lv2VersionOf(VORNELLE_VERSION_MAJOR, VORNELLE_VERSION_MINOR, VORNELLE_VERSION_PATCH);
  std::fprintf(f, "\tlv2:minorVersion %d ;\n\tlv2:microVersion %d ;\n\tlv2:port [\n",
               kVersion.minor, kVersion.micro);
  // Decay's and Release's times depend on the rate, so only their names say what they are; the
  // dB ports carry their unit.
  for (uint32_t i = 0; i < kControlPorts; ++i) {
    const ParameterSpec& s = kParamSpecs[i];
    PortHead(f, "lv2:InputPort , lv2:ControlPort", i, ControlSymbol(i).c_str(), s.name,
             kParamDescriptions[i]);
    std::fprintf(f, "\t\tlv2:default %d ;\n\t\tlv2:minimum %d ;\n\t\tlv2:maximum %d ;\n",
                 s.defaultValue, s.minValue, s.maxValue);
    ScalePoints(f, i, true);
    std::fputs("\t\tlv2:portProperty lv2:integer\n", f);
    std::fputs(kNextPort, f);
  }
  PortHead(f, "lv2:InputPort , atom:AtomPort", kPortMidiIn, kMidiInSymbol, "MIDI in",
           kMidiInComment);
  std::fputs(
      "\t\tatom:bufferType atom:Sequence ;\n"
      "\t\tatom:supports midi:MidiEvent ;\n"
      "\t\tlv2:designation lv2:control\n",
      f);
  std::fputs(kNextPort, f);
  PortHead(f, "lv2:OutputPort , lv2:AudioPort", kPortOut, kOutSymbol, "Out", kOutComment);
  std::fputs(kNextPort, f);  // Turtle takes the comment's " ;" with nothing after it
  PortHead(f, "lv2:InputPort , lv2:ControlPort", kPortVolume, kVolumeSymbol, "Volume",
           kVolumeComment);
  std::fprintf(f, "\t\tlv2:default %s ;\n", Decimal(kVolumeDefaultDb).c_str());
  Range(f, kVolumeLowestDb, kVolumeHighestDb);
  ScalePoints(f, kPortVolume, false);
  std::fputs("\t\tunits:unit units:db\n", f);
  std::fputs(kNextPort, f);
  PortHead(f, "lv2:OutputPort , lv2:ControlPort", kPortLevel, kLevelSymbol, "Level", kLevelComment);
  Range(f, kLevelLowestDb, kLevelHighestDb);
  ScalePoints(f, kPortLevel, false);
  std::fputs("\t\tunits:unit units:db\n", f);
  std::fputs(kNextPort, f);
  PortHead(f, "lv2:OutputPort , lv2:ControlPort", kPortActivity, kActivitySymbol, "Activity",
           kActivityComment);
  std::fprintf(f, "\t\tlv2:minimum 0 ;\n\t\tlv2:maximum %u ;\n", kActivityWrap - 1);
  std::fputs("\t\tlv2:portProperty lv2:integer\n\t] .\n", f);
}

// The window: an X11 UI that needs the host's idle calls and takes the parent window, resizing,
// the URID map (for its keyboard's notes) and the options (the session's rate for the value
// texts, the screen's scale) where given.
void Ui(std::FILE* f) {
  std::fputs(kUiPrefixes, f);
  std::fputs(kPrefixes, f);
  std::fprintf(f,
               "<%s>\n\tui:ui <%s> .\n\n"
               "<%s>\n"
               "\ta ui:X11UI ;\n"
               "\tlv2:binary <%s> ;\n"
               "\tlv2:requiredFeature ui:idleInterface ;\n"
               "\tlv2:optionalFeature ui:parent , ui:resize , urid:map , opts:options ;\n"
               "\tlv2:extensionData ui:idleInterface , ui:resize ;\n"
               "\topts:supportedOption param:sampleRate , ui:scaleFactor ;\n",
               kPluginUri, kUiUri, kUiUri, kUiBinary);
  // The meter and the MIDI light follow the output ports: hosts send their values to windows
  // that ask.
  std::fprintf(f,
               "\tui:portNotification [\n"
               "\t\tui:plugin <%s> ;\n\t\tlv2:symbol \"%s\" ;\n\t\tui:protocol ui:floatProtocol\n"
               "\t] , [\n"
               "\t\tui:plugin <%s> ;\n\t\tlv2:symbol \"%s\" ;\n\t\tui:protocol ui:floatProtocol\n"
               "\t] .\n",
               kPluginUri, kLevelSymbol, kPluginUri, kActivitySymbol);
}

// The values as decimals, the form hosts write their own presets in.
void Preset(std::FILE* f, const FactoryPreset& p) {
  std::fputs(kPrefixes, f);
  std::fprintf(f,
               "<%s%s>\n\ta pset:Preset ;\n\tlv2:appliesTo <%s> ;\n\trdfs:label \"%s\" ;\n"
               "\tlv2:port [\n",
               kPresetUriPrefix, p.slug, kPluginUri, p.label);
  for (uint32_t i = 0; i < kControlPorts; ++i) {
    std::fprintf(f, "\t\tlv2:symbol \"%s\" ;\n\t\tpset:value %d.0\n\t] %s\n",
                 ControlSymbol(i).c_str(), p.values[i], i + 1 < kControlPorts ? ", [" : ".");
  }
}

// A preset outside a parameter's range would be clamped by the plug-in and would not play
// what its file says: refuse to build it.
bool PresetsInRange() {
  bool ok = true;
  for (const FactoryPreset& p : kFactoryPresets) {
    for (uint32_t i = 0; i < kControlPorts; ++i) {
      const ParameterSpec& s = kParamSpecs[i];
      if (p.values[i] < s.minValue || p.values[i] > s.maxValue) {
        std::fprintf(stderr, "preset %s: %s %d is outside %d..%d\n", p.slug, s.name, p.values[i],
                     s.minValue, s.maxValue);
        ok = false;
      }
    }
  }
  return ok;
}

template <typename Body>
bool WriteFile(const std::string& path, Body body) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  body(f);
  const bool ok = std::ferror(f) == 0;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BUNDLE_DIR\n", argv[0]);
    return 2;
  }
  if (!PresetsInRange()) return 1;
  const std::string dir = std::string(argv[1]) + "/";
  bool ok = WriteFile(dir + "manifest.ttl", Manifest);
  ok = ok && WriteFile(dir + kPluginTurtle, Plugin);
  ok = ok && WriteFile(dir + kUiTurtle, Ui);
  for (const FactoryPreset& p : kFactoryPresets) {
    ok = ok && WriteFile(dir + p.slug + ".ttl", [&p](std::FILE* f) { Preset(f, p); });
  }
  return ok ? 0 : 1;
}
