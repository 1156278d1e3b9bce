# For the checks run as cmake -P scripts: tool_output(<var> COMMAND...) runs the command and puts
# what it printed in <var>; a command that fails fails the check, which could prove nothing.
function(tool_output var)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}")
  endif()
  set(${var} "${output}" PARENT_SCOPE)
endfunction()
