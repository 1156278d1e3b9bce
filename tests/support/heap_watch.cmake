# The heap watch (heap_watch.h): one counter of the calling thread's heap calls, shared by the
# tests and the fuzzers; built only for those that link it.
add_library(vornelle_heap_watch STATIC EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/heap_watch.cpp)
target_include_directories(vornelle_heap_watch PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# Without a sanitizer the watch replaces the malloc family inside the executable; exported, the
# replacements also serve the shared libraries and plug-ins the executable loads.
foreach(symbol malloc calloc realloc memalign aligned_alloc posix_memalign free)
  target_link_options(vornelle_heap_watch INTERFACE LINKER:--export-dynamic-symbol=${symbol})
endforeach()
