# The library's dynamic symbol table must define exactly GetInfo and CreateMachine.
include(${CMAKE_CURRENT_LIST_DIR}/../support/check_helpers.cmake)
exported_names(names ${NM} ${LIBRARY})
if(NOT names STREQUAL "CreateMachine;GetInfo")
  message(FATAL_ERROR "exported symbols are '${names}', expected exactly CreateMachine;GetInfo")
endif()
