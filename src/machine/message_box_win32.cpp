// The About box on Windows: a modal MessageBoxA with no owner window and one OK button.
#include "machine/message_box.h"

extern "C" __declspec(dllimport) int __stdcall MessageBoxA(void* owner, const char* text,
                                                           const char* caption, unsigned style);

namespace {
constexpr unsigned kOkOnly = 0;  // MB_OK
}

void ShowMessageBox(const char* caption, const char* text) {
  MessageBoxA(nullptr, text, caption, kOkOnly);
}
