# Turns Unicode's VerticalOrientation.txt into a C++ table of code point
# ranges and their orientation, so that the table is the Unicode data as
# installed and never typed by hand.
#   cmake -DINPUT=VerticalOrientation.txt -DOUTPUT=verticalorientation_table.inc -P verticalorientation.cmake
if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "give -DINPUT=... and -DOUTPUT=...")
endif()
file(STRINGS "${INPUT}" lines REGEX "^[0-9A-F]")
file(STRINGS "${INPUT}" versions REGEX "^# VerticalOrientation-")
set(body "")
set(count 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([0-9A-F]+)(\\.\\.([0-9A-F]+))? *; *(U|R|Tu|Tr)")
    message(FATAL_ERROR "cannot read the line '${line}' of ${INPUT}")
  endif()
  set(first ${CMAKE_MATCH_1})
  set(last ${CMAKE_MATCH_3})
  if("${last}" STREQUAL "")
    set(last ${first})
  endif()
  string(APPEND body "    {0x${first}, 0x${last}, VerticalOrientation::${CMAKE_MATCH_4}},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count LESS 100)
  message(FATAL_ERROR "${INPUT} holds only ${count} ranges")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${versions} by layout/verticalorientation.cmake; do not edit.\n"
  "// Ranges in code point order; code points in none of them are R.\n"
  "constexpr OrientationRange kOrientationRanges[] = {\n${body}};\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
