// The value texts the C interface writes into a caller's buffer: the machine's text, or the
// plain number where it has none, as a host shows them.
#pragma once

#include <cstdint>

// `index` and `value` checked by the caller. The text's length, or VORNELLE_ERROR_ARGUMENT
// with the problem set when `buffer` (`size` bytes, 1 or more) cannot hold it; it then holds "".
int32_t TextInto(int32_t index, int32_t value, int32_t sampleRate, char* buffer, int32_t size);
// NULL `buffer` or `size` below 1: refused with the problem set.
int32_t CheckTextBuffer(const char* buffer, int32_t size);
