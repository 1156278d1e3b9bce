// A message box for tests: records each caption and text instead of showing them.
#include "support/message_box_record.h"

#include "machine/message_box.h"

ShownMessage& LastMessage() {
  static ShownMessage shown;
  return shown;
}

void ShowMessageBox(const char* caption, const char* text) {
  ShownMessage& m = LastMessage();
  ++m.count;
  m.caption = caption;
  m.text = text;
}
