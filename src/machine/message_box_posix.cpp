// No message box exists here: the caption and the text go to standard error.
#include <cstdio>

#include "machine/message_box.h"

void ShowMessageBox(const char* caption, const char* text) {
  std::fprintf(stderr, "%s\n%s", caption, text);
}
