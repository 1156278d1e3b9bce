// Writes README.txt of a Windows archive: what the DLL is and needs, how to install, remove and
// check it, the parameters (names, ranges and defaults from the machine's own table), the licence.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "machine/param_table.h"
#include "version.h"

namespace {

// What each parameter does, in ParamIndex order; names, ranges and defaults come from the table.
constexpr const char* kMeanings[kParamCount] = {
    "seed of the random harmonic phases: each value is its own wave",
    "how far the phases move toward their random angles (0 = plain sawtooth)",
    "first harmonic that is cleared: Lowpass - 1 harmonics remain",
    "multiplier of the second table read, /32",
    "speed of the decay toward the velocity's level (128 = no decay)",
    "speed of the fade after a note off",
    "the note to play; note off ends it",
    "level the track's later notes decay toward, (v/128) squared",
    "start of the note within the tick, in 1/128 of a tick",
};

// One archive's wording. Write prints the fields as they stand, and main finds the entry by
// comparing arch with the first argument, so arch serves as command-line key and as part of the
// zip name alike.
struct Build {
  const char* arch;   // as in the archive's name
  const char* width;  // the DLL's word size
  const char* hosts;  // which builds of the host load it
  const char* cpu;    // the oldest processors it runs on
};

// The hosts and cpu texts end without a full stop because the template in Write adds one after
// each. Lookup goes by arch, so the order of the entries doesn't matter.
constexpr Build kBuilds[] = {
    {"x86", "32-bit", "the one the host's classic 32-bit builds load",
     "a processor with SSE2 (Pentium 4, Athlon 64 or later)"},
    {"x64", "64-bit", "for 64-bit builds of the host that load 64-bit machines",
     "any x86-64 processor (all have SSE2)"},
};

// A minimum of 0 and a maximum of 128 give "0-128".
std::string Range(const ParameterSpec& p) {
  return std::to_string(p.minValue) + "-" + std::to_string(p.maxValue);
}

// A note parameter shows "-" in place of its number.
std::string Default(const ParameterSpec& p) {
  return p.kind == kParamNote ? "-" : std::to_string(p.defaultValue);
}

// Fills with spaces on the right and never cuts: "Range" at width 7 gains two spaces, while a
// string of 9 at width 5 comes back whole. The comparison has to come before the subtraction,
// since 5 - 9 in size_t would wrap to a huge count. Width is counted in bytes, so columns line up
// for plain ASCII text.
std::string Pad(const std::string& s, size_t width) {
  return s + std::string(width > s.size() ? width - s.size() : 0, ' ');
}

// Fills f from top to bottom and leaves it open; main closes it.
void Write(std::FILE* f, const Build& build) {
  // The ten %s are filled strictly by position, with version, width and arch used more than once,
  // so moving a sentence means moving its argument too. A literal percent sign in this text would
  // have to be written %%.
  std::fprintf(f,
               "kx vornelle %s for Windows (%s, %s)\n"
               "\n"
               "kx vornelle is a 16-voice wavetable synthesiser, a generator machine for the\n"
               "modular music host. Its one wave is the spectrum of a sawtooth with the phases\n"
               "of its harmonics drawn toward random angles; each voice reads it twice in a row\n"
               "under a simple envelope.\n"
               "\n"
               "This archive holds the %s DLL,\n%s.\n"
               "\n"
               "WHAT IT NEEDS\n"
               "\n"
               "Windows Vista or later: the DLL calls GetTickCount64, which Windows XP lacks.\n"
               "Processor: %s.\n"
               "Where the processor has AVX2 the DLL renders with it; the sound is the same.\n"
               "\n"
               "WHICH DLL\n"
               "\n"
               "A host loads only machines of its own word size: a 32-bit build of the host\n"
               "needs the x86 archive's DLL, a 64-bit build the x64 one. While the host runs,\n"
               "Task Manager marks a 32-bit program \"(32 bit)\" (Windows 10 and 11) or \"*32\"\n"
               "(Windows 7 and Vista); a program installed under \"Program Files (x86)\" is a\n"
               "32-bit build.\n"
               "\n"
               "INSTALL\n"
               "\n"
               "Copy \"kx vornelle.dll\" into the host's folder for generator machines and\n"
               "start the host: \"kx vornelle\" is listed among the generators. Nothing else\n"
               "goes with it.\n"
               "\n"
               "UNINSTALL\n"
               "\n"
               "Close the host, then delete \"kx vornelle.dll\" from that folder. The DLL\n"
               "writes no files and no registry keys, so nothing else is left behind.\n"
               "\n"
               "CHECKING THE DOWNLOAD\n"
               "\n"
               "SHA256SUMS, published beside the archives, holds each file's SHA-256 sum.\n"
               "Compare the archive's sum with its line there:\n"
               "\n"
               "  Command Prompt:  certutil -hashfile kx-vornelle-%s-windows-%s.zip SHA256\n"
               "  PowerShell:      Get-FileHash kx-vornelle-%s-windows-%s.zip\n"
               "  Linux:           sha256sum -c --ignore-missing SHA256SUMS\n"
               "\n"
               "(certutil prints the sum in lower case, Get-FileHash in upper case.)\n"
               "\n"
               "PARAMETERS\n"
               "\n"
               "Global parameters shape the sound of all 16 voices; track parameters play one\n"
               "voice per track.\n"
               "\n",
               VORNELLE_VERSION, build.width, build.arch, build.width, build.hosts, build.cpu,
               VORNELLE_VERSION, build.arch, VORNELLE_VERSION, build.arch);

  const std::string heads[] = {"Parameter", "Range", "Default", "What it does"};
  // Starting from the headings' lengths keeps a column at least as wide as its title. The last
  // column needs no width because nothing follows it.
  size_t widths[3] = {heads[0].size(), heads[1].size(), heads[2].size()};
  // All rows are measured before the first is printed, through the same Range and Default that
  // print them, so the widths match the output.
  for (const ParameterSpec& p : kParamSpecs) {
    widths[0] = std::max(widths[0], std::strlen(p.name));
    widths[1] = std::max(widths[1], Range(p).size());
    widths[2] = std::max(widths[2], Default(p).size());
  }
  auto row = [&](const std::string& a, const std::string& b, const std::string& c,
                 const std::string& d) {
    // The padded temporaries live until the end of this statement, which keeps their c_str()
    // pointers valid during the call.
    std::fprintf(f, "%s  %s  %s  %s\n", Pad(a, widths[0]).c_str(), Pad(b, widths[1]).c_str(),
                 Pad(c, widths[2]).c_str(), d.c_str());
  };
  row(heads[0], heads[1], heads[2], heads[3]);
  // The rule under the headings: dashes across each measured column, then 12 under "What it does".
  row(std::string(widths[0], '-'), std::string(widths[1], '-'), std::string(widths[2], '-'),
      std::string(heads[3].size(), '-'));
  for (int32_t i = 0; i < kParamCount; ++i) {
    // The blank line sets global parameters apart from track parameters, which relies on the table
    // listing the globals first.
    if (i == kGlobalParamCount) std::fputs("\n", f);
    const ParameterSpec& p = kParamSpecs[i];
    // One index reads both arrays, so a parameter added to or moved in the table needs the same
    // change in kMeanings; an entry left out there would be a null pointer, which std::string
    // can't take.
    row(p.name, Range(p), Default(p), kMeanings[i]);
  }

  // Plain fputs, so a percent sign in this part needs no doubling.
  std::fputs(
      "\n"
      "LICENCE\n"
      "\n"
      "MIT licence: see LICENSE.txt, which goes with every copy.\n"
      "Copyright (c) 2026 the kx vornelle developers.\n"
      "\n"
      "The DLL holds the mingw-w64 runtime, its winpthreads library and GCC's runtime\n"
      "libraries; NOTICES.txt holds their licences.\n",
      f);
}

}  // namespace

// Usage: vornelle_windows_readme x86|x64 FILE
int main(int argc, char** argv) {
  // Exit status 2 means wrong arguments, 1 a file that couldn't be opened or closed properly.
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s x86|x64 FILE\n", argv[0]);
    return 2;
  }
  for (const Build& build : kBuilds) {
    if (std::strcmp(argv[1], build.arch) != 0) continue;
    // Opened only once the build name has matched, because "w" empties an existing file; a
    // mistyped name leaves it as it was.
    std::FILE* f = std::fopen(argv[2], "w");
    if (f == nullptr) {
      std::perror(argv[2]);
      return 1;
    }
    Write(f, build);
    // Closing writes out what is still buffered, so a full disk may show only here.
    return std::fclose(f) == 0 ? 0 : 1;
  }
  // Reached when no entry matched; the comparison is exact, so "X64" ends up here too.
  std::fprintf(stderr, "%s: unknown build '%s'\n", argv[0], argv[1]);
  return 2;
}
