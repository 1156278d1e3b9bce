/* Stored sound, one record a line: a run's name, its frame count, the FNV-1a 64 hash of every
   sample's float bits and the first samples in the clear. For the C, C++ and JavaScript checks. */
#ifndef VORNELLE_GOLDEN_RECORD_H
#define VORNELLE_GOLDEN_RECORD_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  kGoldenNameSize = 64,
  kGoldenFirstSamples = 32, /* samples kept in the clear, so a failure shows where it starts */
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
};

/* An empty record named `name`, ready for GoldenAdd. */
void GoldenBegin(struct GoldenRecord* record, const char* name);
/* `n` more samples: into the hash (each float's bytes, least significant first) and, while
   there is room, into the first samples. */
void GoldenAdd(struct GoldenRecord* record, const float* samples, int32_t n);

/* "run NAME FRAMES HASH FIRST..." with the hash and the float bits in hex. */
void GoldenWrite(FILE* out, const struct GoldenRecord* record);
/* Every record of a data file ('#' lines are comments); the count, or -1 on a malformed line
   (its number in *badLine) or a file of more than `capacity` records. */
int32_t GoldenRead(FILE* in, struct GoldenRecord* records, int32_t capacity, int32_t* badLine);
/* The record named `name` among `count`, or null. */
const struct GoldenRecord* GoldenFind(const struct GoldenRecord* records, int32_t count,
                                      const char* name);

/* 0 when `got` matches `expected`; otherwise 1 and a line into `why` saying where the two part:
   the first differing sample when it is among the first ones, the frame count, or the hash. */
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
