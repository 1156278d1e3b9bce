/* Stored sound records: FNV-1a 64 over float bits, the first samples in the clear, a hash per
   stretch of frames, and the text lines that hold them. */
#include "golden_record.h"

#include <inttypes.h>
#include <stdlib.h>
#include <string.h>

/* Builds a record incrementally from samples, turns it into a line of text and back, and explains
   how two records differ. GoldenBegin must come before GoldenAdd, which relies on the starting
   hash and the zeroed counts. Reading goes through ParseLine, which depends on the fixed digit
   widths that GoldenWrite produces. Hashes and comparisons work on float bits, so a match means
   identical bits, not merely near values. */
#define FNV_OFFSET UINT64_C(0xcbf29ce484222325)
#define FNV_PRIME UINT64_C(0x100000001b3)

/* Each first sample takes a space and 8 digits, each stretch a space and 16. The leading 64 cover
   "run", the frame count, the whole hash, the separators and the line end. */
enum { kLineSize = 64 + kGoldenNameSize + 9 * kGoldenFirstSamples + 17 * kGoldenMaxStretches };

/* XORs a byte in, then multiplies modulo 2^64. Shifting the bytes out makes the order independent
   of the machine: 1.0f, 0x3F800000, goes in as 00, 00, 80, 3F. */
static uint64_t HashBits(uint64_t h, uint32_t bits) {
  int32_t b;
  for (b = 0; b < 4; ++b) {
    h ^= (bits >> (8 * b)) & 0xFFu;
    h *= FNV_PRIME;
  }
  return h;
}

void GoldenBegin(struct GoldenRecord* record, const char* name) {
  memset(record, 0, sizeof *record);
  /* Copies at most 63 characters, so the zeroed last byte still ends a longer name. */
  strncpy(record->name, name, kGoldenNameSize - 1);
  record->hash = FNV_OFFSET;
}

/* The position comes from record->frames, so adding 16 samples twice gives the same record as
   adding 32 once. */
void GoldenAdd(struct GoldenRecord* record, const float* samples, int32_t n) {
  int32_t i;
  for (i = 0; i < n; ++i) {
    const int64_t stretch = record->frames / kGoldenStretchFrames;
    uint32_t bits;
    /* Copies the bits unchanged, so 0.0 and -0.0 hash differently. */
    memcpy(&bits, &samples[i], sizeof bits);
    record->hash = HashBits(record->hash, bits);
    if (stretch < kGoldenMaxStretches) {
      /* True only on the first frame of a stretch: frame 4095 is in stretch 0, frame 4096 opens
         stretch 1. */
      if (stretch == record->stretchCount) record->stretch[record->stretchCount++] = FNV_OFFSET;
      record->stretch[stretch] = HashBits(record->stretch[stretch], bits);
    }
    if (record->firstCount < kGoldenFirstSamples) record->first[record->firstCount++] = bits;
    ++record->frames;
  }
}

/* The zero padding matters, as ParseLine tells samples from stretches by word length. A name must
   contain no blanks, because the line is split at them. */
void GoldenWrite(FILE* out, const struct GoldenRecord* record) {
  int32_t i;
  fprintf(out, "run %s %" PRId64 " %016" PRIx64, record->name, record->frames, record->hash);
  for (i = 0; i < record->firstCount; ++i) fprintf(out, " %08" PRIx32, record->first[i]);
  for (i = 0; i < record->stretchCount; ++i) fprintf(out, " %016" PRIx64, record->stretch[i]);
  fprintf(out, "\n");
}

/* Returns 1 for a well-formed line. strtok cuts up `line` in place and keeps its position in
   hidden state, so no other strtok use may come in between. */
static int ParseLine(char* line, struct GoldenRecord* record) {
  char* word = strtok(line, " \t\r\n");
  char* end;
  if (word == NULL || strcmp(word, "run") != 0) return 0;
  word = strtok(NULL, " \t\r\n");
  if (word == NULL || strlen(word) >= kGoldenNameSize) return 0;
  GoldenBegin(record, word);
  word = strtok(NULL, " \t\r\n");
  if (word == NULL) return 0;
  record->frames = strtoll(word, &end, 10);
  if (*end != '\0' || record->frames < 0) return 0;
  word = strtok(NULL, " \t\r\n");
  if (word == NULL || strlen(word) != 16) return 0;
  record->hash = strtoull(word, &end, 16);
  if (*end != '\0') return 0;
  /* Once a 16-digit word has been taken, an 8-digit one is rejected, which enforces the order. Too
     many words of either kind also fail. */
  while ((word = strtok(NULL, " \t\r\n")) != NULL) {
    /* The first samples, then the stretches: told apart by their length. */
    if (strlen(word) == 8 && record->stretchCount == 0 &&
        record->firstCount < kGoldenFirstSamples) {
      record->first[record->firstCount++] = (uint32_t)strtoul(word, &end, 16);
    } else if (strlen(word) == 16 && record->stretchCount < kGoldenMaxStretches) {
      record->stretch[record->stretchCount++] = strtoull(word, &end, 16);
    } else {
      return 0;
    }
    if (*end != '\0') return 0;
  }
  return 1;
}

int32_t GoldenRead(FILE* in, struct GoldenRecord* records, int32_t capacity, int32_t* badLine) {
  char line[kLineSize];
  int32_t count = 0, number = 0;
  while (fgets(line, sizeof line, in) != NULL) {
    /* Counts comments and blank lines too, so the number reported matches the line in the file. */
    ++number;
    if (line[0] == '#' || line[0] == '\n' || line[0] == '\r') continue;
    /* The capacity test comes first and keeps &records[count] inside the array. A missing newline
       means an overlong line or an unterminated last one; both are refused. */
    if (count == capacity || strchr(line, '\n') == NULL || !ParseLine(line, &records[count])) {
      *badLine = number;
      return -1;
    }
    ++count;
  }
  return count;
}

const struct GoldenRecord* GoldenFind(const struct GoldenRecord* records, int32_t count,
                                      const char* name) {
  int32_t i;
  for (i = 0; i < count; ++i) {
    /* With duplicate names the first record wins. */
    if (strcmp(records[i].name, name) == 0) return &records[i];
  }
  return NULL;
}

/* Goes from the most precise finding to the least and stops at the first difference, so `why`
   holds one message and is left untouched on a match. */
int GoldenCompare(const struct GoldenRecord* expected, const struct GoldenRecord* got, char* why,
                  size_t whySize) {
  int32_t shared = expected->firstCount < got->firstCount ? expected->firstCount : got->firstCount;
  int32_t i;
  for (i = 0; i < shared; ++i) {
    /* Compares bits, so identical NaNs agree; the floats below are only for the message. */
    if (expected->first[i] != got->first[i]) {
      float e, g;
      memcpy(&e, &expected->first[i], sizeof e);
      memcpy(&g, &got->first[i], sizeof g);
      snprintf(why, whySize, "%s: sample %ld is %.9g (%08lx), stored %.9g (%08lx)", got->name,
               (long)i, (double)g, (unsigned long)got->first[i], (double)e,
               (unsigned long)expected->first[i]);
      return 1;
    }
  }
  if (expected->frames != got->frames) {
    snprintf(why, whySize, "%s: %" PRId64 " frames, stored %" PRId64, got->name, got->frames,
             expected->frames);
    return 1;
  }
  for (i = 0; i < expected->stretchCount && i < got->stretchCount; ++i) {
    if (expected->stretch[i] != got->stretch[i]) {
      const int64_t from = (int64_t)i * kGoldenStretchFrames;
      /* The last stretch may be short: with 10000 frames, stretch 2 is reported as samples 8192 to
         9999. */
      const int64_t to =
          from + kGoldenStretchFrames < got->frames ? from + kGoldenStretchFrames : got->frames;
      snprintf(why, whySize,
               "%s: the first %ld samples agree; the first difference lies in samples %" PRId64
               " to %" PRId64,
               got->name, (long)shared, from, to - 1);
      return 1;
    }
  }
  /* Reached when the first samples, the frame count and the shared stretches agree. The whole hash
     still covers frames from 262144 on, which have no stretch of their own. */
  if (expected->hash != got->hash || expected->firstCount != got->firstCount ||
      expected->stretchCount != got->stretchCount) {
    snprintf(why, whySize,
             "%s: the first %" PRId64 " samples agree, a later one differs (hash %016" PRIx64
             ", stored %016" PRIx64 ")",
             got->name, (int64_t)kGoldenMaxStretches * kGoldenStretchFrames, got->hash,
             expected->hash);
    return 1;
  }
  return 0;
}

/* Only the exact value "1" switches to writing; unset, empty or "0" keeps checking. */
int GoldenPrintMode(void) {
  const char* value = getenv(GOLDEN_PRINT_VARIABLE);
  return value != NULL && strcmp(value, "1") == 0;
}

/* Returns a string literal with the variable's name pasted in by the compiler; the caller must not
   free it. */
const char* GoldenPrintAdvice(void) {
  return "The sound differs from tests/golden/. If the change is deliberate, store the new sound "
         "with\n  " GOLDEN_PRINT_VARIABLE
         "=1 ctest --preset release -R '[Gg]olden'\n"
         "then run the same without the variable, and review the diff of tests/golden/*.txt "
         "before committing it.";
}
