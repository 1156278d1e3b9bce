/* Stored sound, one record a line: a run's name, its frame count, the FNV-1a 64 hash of every
   sample's float bits, the first samples in the clear and a hash of each stretch of frames, so
   that a failure says where it starts. For the C, C++ and JavaScript checks. */
#ifndef VORNELLE_GOLDEN_RECORD_H
#define VORNELLE_GOLDEN_RECORD_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  kGoldenNameSize = 64,
  kGoldenFirstSamples = 32,    /* samples kept in the clear, so a failure shows where it starts */
  kGoldenStretchFrames = 4096, /* frames under each stretch's own hash */
  kGoldenMaxStretches = 64,    /* stretches hashed; frames beyond them only go into the whole's */
  kGoldenMaxRecords = 128
};

/* The environment variable that makes a verifier write its data file in place of checking it. */
#define GOLDEN_PRINT_VARIABLE "VORNELLE_GOLDEN_PRINT"

struct GoldenRecord {
  char name[kGoldenNameSize];
  int64_t frames;
  uint64_t hash;
  int32_t firstCount;
  uint32_t first[kGoldenFirstSamples]; /* float bits */
  int32_t stretchCount;
  uint64_t stretch[kGoldenMaxStretches]; /* hash of frames k * kGoldenStretchFrames onwards */
};

/* An empty record named `name`, ready for GoldenAdd. */
void GoldenBegin(struct GoldenRecord* record, const char* name);
/* `n` more samples: into the hash (each float's bytes, least significant first), into their
   stretch's hash and, while there is room, into the first samples. */
void GoldenAdd(struct GoldenRecord* record, const float* samples, int32_t n);

/* "run NAME FRAMES HASH FIRST... STRETCH..." in hex: hashes of 16 digits, float bits of 8. */
void GoldenWrite(FILE* out, const struct GoldenRecord* record);
/* Every record of a data file ('#' lines are comments); the count, or -1 on a malformed line
   (its number in *badLine) or a file of more than `capacity` records. */
int32_t GoldenRead(FILE* in, struct GoldenRecord* records, int32_t capacity, int32_t* badLine);
/* The record named `name` among `count`, or null. */
const struct GoldenRecord* GoldenFind(const struct GoldenRecord* records, int32_t count,
                                      const char* name);

/* 0 when `got` matches `expected`; otherwise 1 and a line into `why` saying where the two part:
   the first differing sample when it is among the first ones, the frame count, or the first
   stretch whose hash differs. */
int GoldenCompare(const struct GoldenRecord* expected, const struct GoldenRecord* got, char* why,
                  size_t whySize);

/* 1 when the environment asks for the data files to be written again. */
int GoldenPrintMode(void);
/* What a failing check prints after its failures: how to store a deliberate change. */
const char* GoldenPrintAdvice(void);

#ifdef __cplusplus
}
#endif

#endif
