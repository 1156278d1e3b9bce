/* The Linux twin of the Windows host's render and golden modes: loads the Linux library with
   dlopen and writes the same fixed scenario, for compare_renders to hold against the DLL's
   output, or (--golden) holds the stored render runs against the library's. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include "golden_record.h"
#include "host_runs.h"
#include "scenario.h"

enum { kSkipped = 77 }; /* the exit status ctest counts as a skipped test */

int main(int argc, char** argv) {
  struct Library lib;
  FILE* out;
  void* handle;
  int rc;
  if (argc != 3 && !(argc == 4 && strcmp(argv[2], "--golden") == 0)) {
    fprintf(stderr, "usage: %s LIBRARY OUT | %s LIBRARY --golden RENDERS\n", argv[0], argv[0]);
    return 2;
  }
  handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (handle == NULL) {
    fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  *(void**)&lib.getInfo = dlsym(handle, "GetInfo");
  *(void**)&lib.createMachine = dlsym(handle, "CreateMachine");
  if (lib.getInfo == NULL || lib.createMachine == NULL) {
    fprintf(stderr, "%s lacks GetInfo or CreateMachine\n", argv[1]);
    return 1;
  }
  if (argc == 4) {
    if (GoldenPrintMode()) {
      printf("print mode: the engine's own check writes %s; this one reads it on the next run\n",
             argv[3]);
      rc = kSkipped;
    } else {
      rc = CheckHostRuns(&lib, argv[3], "Linux library") == 0 ? 0 : 1;
    }
    dlclose(handle);
    return rc;
  }
  out = fopen(argv[2], "wb");
  if (out == NULL) {
    perror(argv[2]);
    return 1;
  }
  rc = RenderScenario(&lib, out);
  if (fclose(out) != 0) rc = 1;
  dlclose(handle);
  return rc;
}
