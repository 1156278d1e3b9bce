# For the checks run as cmake -P scripts.

# tool_output(<var> COMMAND...): runs the command and puts what it printed in <var>; a command
# that fails fails the check, which could prove nothing.
function(tool_output var)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}")
  endif()
  set(${var} "${output}" PARENT_SCOPE)
endfunction()

# exported_names(<var> <nm> <library>): the names the shared library's dynamic symbol table
# defines, sorted.
function(exported_names var nm library)
  tool_output(symbols ${nm} -D --defined-only ${library})
  string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
  set(names)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^.* " "" name "${line}")
    list(APPEND names ${name})
  endforeach()
  list(SORT names)
  set(${var} "${names}" PARENT_SCOPE)
endfunction()
