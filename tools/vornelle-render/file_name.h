// File-name endings as the renderer compares them: ".WAV" is ".wav", for the audio formats,
// the pictures and the songs a folder holds alike.
#pragma once

#include <string>

// Whether `path` ends in `ending` (given in lower case), letters compared without their case.
bool HasEnding(const std::string& path, const char* ending);
