/* The Linux twin of the Windows host's render mode: loads the Linux library with dlopen and
   writes the same fixed scenario, for compare_renders to hold against the DLL's output. */
#include <dlfcn.h>
#include <stdio.h>

#include "scenario.h"

int main(int argc, char** argv) {
  struct Library lib;
  FILE* out;
  void* handle;
  int rc;
  if (argc != 3) {
    fprintf(stderr, "usage: %s LIBRARY OUT\n", argv[0]);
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
