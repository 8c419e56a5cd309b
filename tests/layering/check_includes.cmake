# Fails when a file of one room (src/<ROOM>, its headers and sources) includes a header of a
# room it must not reach.
#   cmake -DSOURCE_DIR=<tree> -DROOM=<room> -DFORBIDDEN=<room,room,...> -P check_includes.cmake
foreach(var SOURCE_DIR ROOM FORBIDDEN)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_includes: ${var} is not set")
  endif()
endforeach()
string(REPLACE "," ";" forbidden "${FORBIDDEN}")

file(GLOB_RECURSE files "${SOURCE_DIR}/src/${ROOM}/*.h" "${SOURCE_DIR}/src/${ROOM}/*.cpp")
if(NOT files)
  message(FATAL_ERROR "check_includes: no sources under ${SOURCE_DIR}/src/${ROOM}")
endif()

set(faults "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" header "${line}")
    # A path that climbs out of the room ("../control/x.h") counts as the room it names.
    string(REGEX REPLACE "^(\\.\\./)+" "" header "${header}")
    foreach(room IN LISTS forbidden)
      if(header MATCHES "^${room}/")
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
        list(APPEND faults "  ${shown} includes ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "src/${ROOM} may not include headers of ${FORBIDDEN}:\n${text}")
endif()
list(LENGTH files count)
message(STATUS "src/${ROOM}: ${count} files, no include of ${FORBIDDEN}")
