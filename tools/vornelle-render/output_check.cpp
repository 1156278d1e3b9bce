// The files one run will write, checked together before any work is done.
#include "output_check.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "output_file.h"

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  const bool aExists = stat(a.c_str(), &sa) == 0;
  const bool bExists = stat(b.c_str(), &sb) == 0;
  if (aExists && bExists) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (aExists != bExists) return false;
  std::error_code ea;
  std::error_code eb;
  const std::filesystem::path ca = std::filesystem::weakly_canonical(a, ea);
  const std::filesystem::path cb = std::filesystem::weakly_canonical(b, eb);
  return !ea && !eb && ca == cb;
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
    for (size_t j = 0; j < i; ++j) {
      if (SameFile(outputs[j].path, out.path)) {
        return out.path + ": " + outputs[j].option + " and " + out.option + " name the same file";
      }
    }
  }
  return "";
}
