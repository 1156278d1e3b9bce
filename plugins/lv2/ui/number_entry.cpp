// The typed value's field and its nearest value.
#include "number_entry.h"

#include <cmath>
#include <limits>

#include "machine/param_table.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` starts with `word`, in any case.
bool StartsWith(const char* text, const char* word) {
  // `word` must be lower case, since only `text` is lowered. A shorter `text` fails at its
  // terminating zero, so nothing past it is read.
  for (; *word != '\0'; ++text, ++word) {
    if (Lower(*text) != *word) return false;
  }
  return true;
}

constexpr double kMsPerSecond = 1000.0;

}  // namespace

void NumberEntry::Init() {
  control = -1;
  text[0] = '\0';
  length = 0;
  replace = false;
}

void NumberEntry::Open(int32_t c, const char* current) {
  control = c;
  length = 0;
  while (current[length] != '\0' && length < kEntrySize - 1) {
    text[length] = current[length];
    ++length;
  }
  text[length] = '\0';
  replace = true;
}

// This clears `control` and the text too, so a caller that still needs them copies them first.
void NumberEntry::Close() { Init(); }

void NumberEntry::Type(char c) {
  // Bytes outside printable ASCII are dropped before `replace` is looked at, so a control
  // character leaves the control's own text standing.
  if (c < ' ' || c > '~') return;
  if (replace) length = 0;
  replace = false;
  if (length >= kEntrySize - 1) return;
  text[length++] = c;
  text[length] = '\0';
}

void NumberEntry::Erase() {
  length = replace || length == 0 ? 0 : length - 1;
  replace = false;
  text[length] = '\0';
}

bool ParseQuantity(const char* text, double& number, bool& seconds) {
  const char* p = text;
  while (IsSpace(*p)) ++p;
  double sign = 1.0;
  if (*p == '-' || *p == '+') {
    if (*p == '-') sign = -1.0;
    ++p;
    while (IsSpace(*p)) ++p;
  }
  seconds = false;
  if (StartsWith(p, "inf")) {
    number = sign * std::numeric_limits<double>::infinity();
    return true;
  }
  // Digits read by hand: the C library's reading follows the host's locale, which may want a
  // comma where the machine's texts have a point.
  double whole = 0.0;
  bool digits = false;
  for (; IsDigit(*p); ++p) {
    whole = whole * 10.0 + (*p - '0');
    digits = true;
  }
  // The first separator is the decimal one and a second ends the number: "1,500" reads as 1.5.
  // Digits on either side suffice, so ".5" and "5." both count.
  if (*p == '.' || *p == ',') {
    ++p;
    double place = 0.1;
    for (; IsDigit(*p); ++p) {
      whole += (*p - '0') * place;
      place *= 0.1;
      digits = true;
    }
  }
  if (!digits) return false;
  while (IsSpace(*p)) ++p;
  // The s must stand alone: "2 s" is seconds, while "2 ms" and "2 st" are not.
  seconds = Lower(p[0]) == 's' && !(Lower(p[1]) >= 'a' && Lower(p[1]) <= 'z');
  number = sign * whole;
  return true;
}

bool NearestValue(const ValueTexts& texts, int32_t control, const char* typed, int32_t& value) {
  double wanted = 0.0;
  bool inSeconds = false;
  if (!ParseQuantity(typed, wanted, inSeconds)) return false;
  if (inSeconds) wanted *= kMsPerSecond;  // the machine's times read in ms
  const ParameterSpec& s = kParamSpecs[control];
  bool found = false;
  double best = 0.0;
  // Every value's text is formatted and read back, so the match follows what is shown, whatever
  // curve lies behind it.
  for (int32_t v = s.minValue; v <= s.maxValue; ++v) {
    char shown[kValueTextSize];
    texts.Text(control, v, shown);
    double number = 0.0;
    bool seconds = false;
    if (!ParseQuantity(shown, number, seconds)) continue;
    // Two equal infinities would subtract to NaN, which never compares as nearer, so equality is
    // tested first.
    const double distance = number == wanted ? 0.0 : std::fabs(number - wanted);
    // Strictly less, so an equally near later value does not displace the earlier one.
    if (!found || distance < best) {
      found = true;
      best = distance;
      value = v;
    }
  }
  return found;
}
