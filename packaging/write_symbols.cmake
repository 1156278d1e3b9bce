# Writes the Debian symbols file of the C interface's shared library: each symbol the library
# defines, with the version of the package that first had it (this release: the library is
# packaged from this version on), so that dpkg-shlibdeps gives programs the lowest version they
# need. Run as cmake -DNM=... -DLIBRARY=... -DSONAME=... -DPACKAGE=... -DVERSION=...
# -DDEV_PACKAGE=... -DOUTPUT=... -P write_symbols.cmake
execute_process(COMMAND ${NM} --dynamic --defined-only ${LIBRARY}
                OUTPUT_VARIABLE table COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" rows "${table}")
set(symbols "")
foreach(row IN LISTS rows)
  # "address type name[@@node]": a name without a version node is Debian's @Base.
  if(NOT row MATCHES "^[0-9a-f]+ [A-Za-z] ([^ @]+)(@@?([^ ]+))?$")
    continue()
  endif()
  set(name ${CMAKE_MATCH_1})
  set(node ${CMAKE_MATCH_3})
  if("${name}" STREQUAL "${node}")
    continue() # the version node's own definition
  endif()
  if("${node}" STREQUAL "")
    set(node Base)
  endif()
  list(APPEND symbols " ${name}@${node} ${VERSION}")
endforeach()
if(NOT symbols)
  message(FATAL_ERROR "${LIBRARY} defines no symbols")
endif()
list(SORT symbols)
list(JOIN symbols "\n" symbols)
file(WRITE ${OUTPUT} "${SONAME} ${PACKAGE} #MINVER#\n* Build-Depends-Package: ${DEV_PACKAGE}\n${symbols}\n")
