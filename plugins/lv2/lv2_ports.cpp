// The LV2 instrument's port symbols, derived from the machine's parameter names.
#include "lv2_ports.h"

std::string ControlSymbol(uint32_t port) {
  std::string symbol = kParamSpecs[port].name;
  for (char& c : symbol) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return symbol;
}
