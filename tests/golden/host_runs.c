/* The stored render runs played through a loaded library's slots, as the host calls them. */
#include "host_runs.h"

#include "render_runs.h"

/* The machine's head points at `timing`, so this struct must stay in place from Open to Close. */
struct HostMachine {
  const struct Library* lib;
  struct Timing timing;
  Object obj;
};

static struct HostMachine* Of(struct GoldenMachine* m) { return (struct HostMachine*)m->self; }

static int Open(struct GoldenMachine* m, int32_t samplesPerSecond, int32_t samplesPerTick) {
  struct HostMachine* h = Of(m);
  /* The order matters: the timing record is filled and hung in the object's head before
     Initialise, so that the machine has its rate from the start. A failed creation returns 0 with
     nothing to close. */
  h->obj = h->lib->createMachine();
  if (h->obj == NULL) return 0;
  h->timing.samplesPerSecond = samplesPerSecond;
  h->timing.samplesPerTick = samplesPerTick;
  Head(h->obj)[kHeadTiming] = (Word)&h->timing;
  CallInitialise(h->obj, 0);
  return 1;
}

static void Close(struct GoldenMachine* m) { CallDestroy(Of(m)->obj, 1); }
static uint8_t* GlobalBlock(struct GoldenMachine* m) {
  return (uint8_t*)Head(Of(m)->obj)[kHeadGlobalParams];
}
static uint8_t* TrackBlock(struct GoldenMachine* m) {
  return (uint8_t*)Head(Of(m)->obj)[kHeadTrackParams];
}
static void Clear(struct GoldenMachine* m) { ClearParamBlocks(Of(m)->obj); }
static void Apply(struct GoldenMachine* m) { CallApplyParameters(Of(m)->obj); }
static void Render(struct GoldenMachine* m, float* out, int32_t frames) {
  CallRender(Of(m)->obj, out, frames, 0);
}
static void StopAll(struct GoldenMachine* m) { CallStopAll(Of(m)->obj); }
static void SetTracks(struct GoldenMachine* m, int32_t count) {
  CallSetTrackCount(Of(m)->obj, count);
}

int32_t CheckHostRuns(const struct Library* lib, const char* path, const char* label) {
  struct HostMachine self = {NULL, {0, 0, 0, 0}, NULL};
  /* The entries follow the field order of GoldenMachine; two operations of the same type swapped
     here would still compile. */
  struct GoldenMachine ops = {NULL,  Open,  Close,  GlobalBlock, TrackBlock,
                              Clear, Apply, Render, StopAll,     SetTracks};
  self.lib = lib;
  ops.self = &self;
  /* The final 0 selects comparison, which opens the file for reading. Both structs live on this
     stack frame, which lasts until all runs are done. */
  return GoldenCheckRuns(&ops, path, label, 0);
}
