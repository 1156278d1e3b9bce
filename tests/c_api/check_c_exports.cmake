# The shared library's dynamic symbol table must define exactly the functions the header
# declares: none missing for a binding, and none of the engine's own; and its soname must be
# the one a binding's package depends on.
file(READ ${HEADER} header)
string(REGEX MATCHALL "VORNELLE_API[^;(]*[ *](vornelle_[a-z0-9_]+)\\(" declarations "${header}")
set(declared)
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE ".*[ *](vornelle_[a-z0-9_]+)\\($" "\\1" name "${declaration}")
  list(APPEND declared ${name})
endforeach()
list(SORT declared)

include(${CMAKE_CURRENT_LIST_DIR}/../support/check_helpers.cmake)
exported_names(exported ${NM} ${LIBRARY})

list(LENGTH declared count)
if(count LESS 10)
  message(FATAL_ERROR "read only ${count} declarations from ${HEADER}: '${declared}'")
endif()
if(NOT exported STREQUAL declared)
  set(missing ${declared})
  list(REMOVE_ITEM missing ${exported})
  set(extra ${exported})
  list(REMOVE_ITEM extra ${declared})
  message(FATAL_ERROR "${LIBRARY}: not exported: '${missing}'; exported, not declared: '${extra}'")
endif()

tool_output(dynamic ${READELF} -d ${LIBRARY})
if(NOT dynamic MATCHES "\\(SONAME\\)[^\n]*\\[([^]]*)\\]")
  message(FATAL_ERROR "${LIBRARY}: no soname in:\n${dynamic}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL SONAME)
  message(FATAL_ERROR "${LIBRARY}: soname '${CMAKE_MATCH_1}', expected '${SONAME}'")
endif()
