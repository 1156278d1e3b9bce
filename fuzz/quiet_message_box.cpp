// A message box for the fuzzers: reads what it is given and shows nothing, so an About command
// neither blocks nor floods the log.
#include <cstring>

#include "machine/message_box.h"

void ShowMessageBox(const char* caption, const char* text) {
  // Reading both texts lets the address checker vouch for them.
  volatile size_t length = std::strlen(caption) + std::strlen(text);
  (void)length;
}
