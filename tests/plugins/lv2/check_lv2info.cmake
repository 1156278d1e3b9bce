# lv2info's view of the bundle: found on LV2_PATH in the build, an instrument by its maintainer
# requiring urid:map, eleven ports with their scale points, the presets listed; and the
# description lv2info writes (-p), where the ports' comments and units are. Run with
# -DLV2INFO=... -DBUNDLE=... -DWORK=<a scratch folder>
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
  "Symbol: +midi_in"
  "Port 10:"
  "Symbol: +activity"
  "0 = \"plain sawtooth\""
  "129 = \"all harmonics \\(128 bins\\)\""
  "32 = \"a sawtooth stays plain \\(1.00\\)\""
  "128 = \"no fall, the note holds its level \\(infinite\\)\""
  "-60.0 = \"quietest: a thousandth\"")
foreach(pattern IN LISTS expected)
  if(NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "lv2info does not show \"${pattern}\":\n${out}")
  endif()
endforeach()
if(out MATCHES "Port 11:")
  message(FATAL_ERROR "lv2info shows more than eleven ports:\n${out}")
endif()

set(written ${WORK}/lv2info-description.ttl)
file(REMOVE ${written})
execute_process(COMMAND ${LV2INFO} -p ${written} urn:kx:vornelle
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lv2info -p failed (${status}): ${err}")
endif()
file(READ ${written} description)
set(expected
  "Picks the wave: each value draws"
  "How long a note fades after its key is let go"
  "The output's volume in dB"
  "The output's peak in dB"
  "Counts the notes received"
  "units#unit> <http://lv2plug.in/ns/extensions/units#db>")
foreach(pattern IN LISTS expected)
  if(NOT description MATCHES "${pattern}")
    message(FATAL_ERROR "lv2info -p does not write \"${pattern}\":\n${description}")
  endif()
endforeach()
message(STATUS "lv2info shows the instrument as built")
