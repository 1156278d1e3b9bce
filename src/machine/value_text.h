// The machine's texts for parameter values ("17.42 ms", "40 bins"), formatted into a buffer
// the caller owns: for the host's ValueText (one shared buffer) and the C interface (the
// caller's buffers, any thread).
#pragma once

#include <cstddef>
#include <cstdint>

// The text of `value` for global parameter `param` at `samplesPerSecond` into `buffer` of
// `size` bytes, terminated as snprintf does: the text's whole length (the text was cut when it
// is `size` or more), or -1 where the machine has no text of its own (a host then shows the
// plain number). Calls no allocator and takes no lock.
int32_t FormatValueText(int32_t param, int32_t value, int32_t samplesPerSecond, char* buffer,
                        size_t size);
