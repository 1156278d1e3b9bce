// The machine library, loaded at run time the way the host loads it: dlopen, GetInfo,
// CreateMachine. Everything after that goes through the operation table and the blocks.
#pragma once

#include <string>

#include "host/host_types.h"
#include "host/machine_base.h"

class MachineLibrary {
 public:
  MachineLibrary() = default;
  MachineLibrary(const MachineLibrary&) = delete;
  MachineLibrary& operator=(const MachineLibrary&) = delete;
  ~MachineLibrary();

  // Loads the library and checks that its info record describes a machine this program can
  // drive (six global and three track parameters, 1 to 16 tracks). Returns "" or a problem.
  std::string Open(const std::string& path);

  const InfoRecord* Info() const { return info_; }
  // A new machine from the library, or null when it could not allocate one.
  MachineBase* Create() const { return create_(); }

 private:
  using GetInfoFn = const InfoRecord* (*)();
  using CreateMachineFn = MachineBase* (*)();
  void* handle_ = nullptr;
  const InfoRecord* info_ = nullptr;
  CreateMachineFn create_ = nullptr;
};

// Where the library is looked for by default: beside this program's own executable, else in
// the installed private folder relative to it (the path returned when neither has it).
std::string DefaultLibraryPath();

// The same, said for --help.
constexpr const char* kDefaultLibraryText =
    "default: kx vornelle.so beside this program, else in " VORNELLE_INSTALLED_LIBRARY_DIR
    " relative to it";
