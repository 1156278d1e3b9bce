// The platform's modal message box with one OK button; returns when it is closed.
// Windows shows MessageBoxA; elsewhere the text goes to standard error. Tests link their own.
#pragma once

void ShowMessageBox(const char* caption, const char* text);
