# The heap watch (heap_watch.h): one counter of the calling thread's heap calls, shared by the
# tests and the fuzzers; built only for those that link it.
add_library(vornelle_heap_watch STATIC EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/heap_watch.cpp)
target_include_directories(vornelle_heap_watch PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# Without a sanitizer the watch replaces the malloc family inside the executable; exported, the
# replacements also serve the shared libraries and plug-ins the executable loads.
foreach(symbol malloc calloc realloc memalign aligned_alloc posix_memalign free)
  target_link_options(vornelle_heap_watch INTERFACE LINKER:--export-dynamic-symbol=${symbol})
endforeach()

# The lock watch (lock_watch.h), beside it: its own library, so that a program counts locks only
# where it links it.
add_library(vornelle_lock_watch STATIC EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/lock_watch.cpp)
target_include_directories(vornelle_lock_watch PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_options(vornelle_lock_watch INTERFACE LINKER:--export-dynamic-symbol=pthread_mutex_lock)
target_link_libraries(vornelle_lock_watch INTERFACE ${CMAKE_DL_LIBS})
