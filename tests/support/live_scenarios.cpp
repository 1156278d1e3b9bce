// Fixed sessions of the live machine, read from a scenario file.
#include "support/live_scenarios.h"

#include <fstream>
#include <sstream>

namespace {

// Parses a session file line by line: the first word either opens a scenario or is looked up in a
// table giving the command's kind and how many numbers must follow, and the command joins the
// scenario opened last. Reading stops at the first bad line, reported with path, line number and
// text, and scenarios read before it stay in the output.
struct CommandWord {
  const char* word;
  LiveCommand::Kind kind;
  int32_t numbers;  // how many follow the word; a render's second is optional
};

constexpr CommandWord kCommands[] = {
    {"param", LiveCommand::kParam, 2}, {"on", LiveCommand::kOn, 2},
    {"off", LiveCommand::kOff, 1},     {"cc", LiveCommand::kController, 2},
    {"stop", LiveCommand::kStop, 0},   {"render", LiveCommand::kRender, 1},
};

}  // namespace

bool ReadLiveScenarios(const std::string& path, std::vector<LiveScenario>& out,
                       std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = "cannot open " + path;
    return false;
  }
  // Cleared only once the file is open, so a failed open leaves the caller's list as it was.
  out.clear();
  std::string line;
  for (int32_t number = 1; std::getline(file, line); ++number) {
    std::istringstream words(line);
    std::string word;
    // Skipped lines still advance the counter, so a reported number matches the file.
    if (!(words >> word) || word[0] == '#') continue;
    const std::string where = path + ":" + std::to_string(number) + ": " + line;
    if (word == "scenario") {
      LiveScenario s;
      if (!(words >> s.name >> s.sampleRate)) {
        error = where;
        return false;
      }
      out.push_back(s);
      continue;
    }
    const CommandWord* found = nullptr;
    for (const CommandWord& c : kCommands) {
      if (word == c.word) found = &c;
    }
    // For an unknown word the kind is a mere filler: ok is then false and the command is never
    // stored.
    LiveCommand command{found != nullptr ? found->kind : LiveCommand::kStop, 0, 1};
    const bool ok = found != nullptr && !out.empty() &&
                    (found->numbers < 1 || (words >> command.a)) &&
                    (found->numbers < 2 || (words >> command.b));
    // A failed read can overwrite b with 0, so the default is set again: "render 512" means one
    // call.
    if (ok && found->kind == LiveCommand::kRender && !(words >> command.b)) command.b = 1;
    if (!ok) {
      error = where;
      return false;
    }
    out.back().commands.push_back(command);
  }
  return true;
}
