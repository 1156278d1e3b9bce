// The files one run will write, checked together before any work is done.
#include "output_check.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "output_file.h"

// Vets a run's output names in list order and returns the first problem found. Each name takes its
// extension test, then the file type test, then identity comparisons with the input and the
// outputs before it. Those compare keys whose "inode " or "path " prefix keeps an existing file
// from matching a name that reaches nothing yet.
std::string FileIdentity(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    return "inode " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  }
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  if (ec) return "";
  return "path " + canonical.string();
}

bool SameFile(const std::string& a, const std::string& b) {
  const std::string ka = FileIdentity(a);
  return !ka.empty() && ka == FileIdentity(b);
}

std::string CheckOutputs(const std::string& input, const std::vector<OutputPath>& outputs) {
  for (size_t i = 0; i < outputs.size(); ++i) {
    const OutputPath& out = outputs[i];
    if (out.nameFits != nullptr && !out.nameFits(out.path)) {
      return out.path + ": " + out.option + " takes a " + out.kinds + " file";
    }
    const std::string notAFile = NotAFile(out.path);
    if (!notAFile.empty()) return "cannot write " + out.path + ": it " + notAFile;
    if (!input.empty() && SameFile(input, out.path)) {
      return out.path + ": " + out.option + " would replace the song itself";
    }
    // Looking only at earlier entries tests each pair once: output 2 is compared with 0 and 1.
    for (size_t j = 0; j < i; ++j) {
      if (SameFile(outputs[j].path, out.path)) {
        return out.path + ": " + outputs[j].option + " and " + out.option + " name the same file";
      }
    }
  }
  return "";
}
