// A message box for tests: records each caption and text instead of showing them.
#pragma once

#include <string>

struct ShownMessage {
  int count = 0;
  std::string caption;
  std::string text;
};

// What ShowMessageBox has been asked to show since the last reset.
ShownMessage& LastMessage();
