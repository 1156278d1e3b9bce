// The LV2 instrument's port symbols, derived from the machine's parameter names.
#include "lv2_ports.h"

std::string ControlSymbol(uint32_t port) { return ParamSymbol(static_cast<int32_t>(port)).text; }
