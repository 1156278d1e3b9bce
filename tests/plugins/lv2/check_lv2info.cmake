# lv2info's view of the bundle: found on LV2_PATH in the build, an instrument by its maintainer
# requiring urid:map, eight ports, the presets listed. Run with -DLV2INFO=... -DBUNDLE=...
execute_process(COMMAND ${LV2INFO} urn:kx:vornelle
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lv2info failed (${status}): ${err}")
endif()
set(expected
  "Name: +kx vornelle"
  "Class: +Instrument"
  "Author: +kx vornelle developers"
  "Bundle: +file://${BUNDLE}/"
  "Required Features: +http://lv2plug.in/ns/ext/urid#map"
  "Plain Sawtooth"
  "Soft Sine"
  "Port 7:"
  "Symbol: +midi_in")
foreach(pattern IN LISTS expected)
  if(NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "lv2info does not show \"${pattern}\":\n${out}")
  endif()
endforeach()
if(out MATCHES "Port 8:")
  message(FATAL_ERROR "lv2info shows more than eight ports:\n${out}")
endif()
message(STATUS "lv2info shows the instrument as built")
