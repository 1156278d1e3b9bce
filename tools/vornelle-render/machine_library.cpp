// The machine library, loaded at run time the way the host loads it.
#include "machine_library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "dsp/render_constants.h"

namespace {

constexpr const char* kLibraryFile = "kx vornelle.so";

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

MachineLibrary::~MachineLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

std::string MachineLibrary::Open(const std::string& path) {
  if (!IsFile(path)) return "no machine library at " + path;
  // A name without a slash would make dlopen search the system's library path.
  const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
  handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    return "cannot load " + path + ": " + (why != nullptr ? why : "unknown error");
  }
  auto getInfo = reinterpret_cast<GetInfoFn>(dlsym(handle_, "GetInfo"));
  create_ = reinterpret_cast<CreateMachineFn>(dlsym(handle_, "CreateMachine"));
  if (getInfo == nullptr || create_ == nullptr) {
    return path + " is not a machine library (no GetInfo or CreateMachine)";
  }
  info_ = getInfo();
  if (info_ == nullptr || info_->params == nullptr ||
      info_->globalParamCount != kGlobalParamCount || info_->trackParamCount != kTrackParamCount ||
      info_->maxTracks < 1 || info_->maxTracks > kVoices) {
    return path + " describes a machine with other parameters than this renderer drives";
  }
  for (int32_t i = 0; i < kGlobalParamCount + kTrackParamCount; ++i) {
    const ParameterSpec* p = info_->params[i];
    if (p == nullptr || p->minValue < 0 || p->maxValue > 255 || p->minValue > p->maxValue) {
      return path + " has a parameter without a usable range (index " + std::to_string(i) + ")";
    }
  }
  return "";
}

std::string DefaultLibraryPath() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) return kLibraryFile;
  std::string dir(self, static_cast<size_t>(n));
  dir = dir.substr(0, dir.rfind('/') + 1);
  if (IsFile(dir + kLibraryFile)) return dir + kLibraryFile;
  // Installed: the private folder relative to the program's own, so an unpacked root works too.
  // Nothing else is tried: a path fixed at build time would name a folder of the build machine.
  return dir + VORNELLE_INSTALLED_LIBRARY_DIR "/" + kLibraryFile;
}
