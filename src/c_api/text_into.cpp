// The value texts the C interface writes into a caller's buffer.
#include "c_api/text_into.h"

#include <cstddef>
#include <cstdio>

#include "c_api/problem.h"
#include "c_api/vornelle.h"
#include "machine/value_text.h"

int32_t TextInto(int32_t index, int32_t value, int32_t sampleRate, char* buffer, int32_t size) {
  const size_t bytes = static_cast<size_t>(size);
  int32_t length = FormatValueText(index, value, sampleRate, buffer, bytes);
  // Where the machine has no text a host shows the plain number: so does the interface.
  if (length < 0) length = std::snprintf(buffer, bytes, "%d", value);
  if (length < size) return length;
  buffer[0] = '\0';
  return Refuse(VORNELLE_ERROR_ARGUMENT, "the text needs %d bytes; the buffer has %d", length + 1,
                size);
}

int32_t CheckTextBuffer(const char* buffer, int32_t size) {
  if (buffer == nullptr) return Refuse(VORNELLE_ERROR_ARGUMENT, "no text buffer (NULL)");
  if (size < 1)
    return Refuse(VORNELLE_ERROR_ARGUMENT, "text buffer of %d bytes: give 1 or more", size);
  return VORNELLE_OK;
}
