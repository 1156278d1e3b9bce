// Writes the bundle's Turtle at build time: the manifest, the plug-in's description with its
// ports ranged and defaulted from the machine's parameter table, and one file per preset.
#include <cstdio>
#include <string>

#include "live/factory_presets.h"
#include "lv2_ports.h"
#include "machine/param_table.h"
#include "version.h"

namespace {

const char* const kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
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
  // The project's one version; an even minor version marks a release to LV2 hosts.
  std::fprintf(f, "\tlv2:minorVersion %d ;\n\tlv2:microVersion %d ;\n\tlv2:port [\n",
               VORNELLE_VERSION_MINOR, VORNELLE_VERSION_PATCH);
  for (uint32_t i = 0; i < kControlPorts; ++i) {
    const ParameterSpec& s = kParamSpecs[i];
    std::fprintf(f,
                 "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
                 "\t\tlv2:index %u ;\n"
                 "\t\tlv2:symbol \"%s\" ;\n"
                 "\t\tlv2:name \"%s\" ;\n"
                 "\t\tlv2:default %d ;\n"
                 "\t\tlv2:minimum %d ;\n"
                 "\t\tlv2:maximum %d ;\n"
                 "\t\tlv2:portProperty lv2:integer\n"
                 "\t] , [\n",
                 i, ControlSymbol(i).c_str(), s.name, s.defaultValue, s.minValue, s.maxValue);
  }
  std::fprintf(f,
               "\t\ta lv2:InputPort , atom:AtomPort ;\n"
               "\t\tatom:bufferType atom:Sequence ;\n"
               "\t\tatom:supports midi:MidiEvent ;\n"
               "\t\tlv2:designation lv2:control ;\n"
               "\t\tlv2:index %u ;\n"
               "\t\tlv2:symbol \"%s\" ;\n"
               "\t\tlv2:name \"MIDI in\"\n"
               "\t] , [\n"
               "\t\ta lv2:OutputPort , lv2:AudioPort ;\n"
               "\t\tlv2:index %u ;\n"
               "\t\tlv2:symbol \"%s\" ;\n"
               "\t\tlv2:name \"Out\"\n"
               "\t] .\n",
               kPortMidiIn, kMidiInSymbol, kPortOut, kOutSymbol);
}

// The window: an X11 UI that needs the host's idle calls and takes the parent window, resizing
// and the options (the session's rate for the value texts, the screen's scale) where given.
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
               "\topts:supportedOption param:sampleRate , ui:scaleFactor .\n",
               kPluginUri, kUiUri, kUiUri, kUiBinary);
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
