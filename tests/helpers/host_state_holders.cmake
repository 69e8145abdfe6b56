# Fails when a host interface names a whole state holder: a host hands its subsystem typed
# parts, and only the application sees the holders whole.
#
#   cmake -DROOT=<folder of the layers> -DLAYERS=<layer,layer,…> -DHOLDERS=<Type,Type,…>
#         -P host_state_holders.cmake
#
# Every header under ROOT/<layer>/ with "host" in its name is read; each use of a type of
# HOLDERS (as a whole word) is given with its file and line. The application's own hosts
# are not among the layers.
if(NOT ROOT OR NOT LAYERS OR NOT HOLDERS)
  message(FATAL_ERROR "usage: cmake -DROOT=<folder> -DLAYERS=<layer,…> -DHOLDERS=<Type,…> -P host_state_holders.cmake")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/source_lines.cmake)
string(REPLACE "," "|" holders "${HOLDERS}")
set(naming "(^|[^A-Za-z0-9_])(${holders})([^A-Za-z0-9_]|$)")
set(found "")
tamberly_layer_files("${ROOT}" "${LAYERS}" "*host*.h" headers)
foreach(header IN LISTS headers)
  file(READ "${header}" text)
  # A match is kept in a list: its ";" would split it (the line numbers stay).
  string(REPLACE ";" " " text "${text}")
  tamberly_matches_by_line("${text}" "${naming}" matches)
  foreach(at IN LISTS matches)
    string(REGEX MATCH "^[0-9]+" line "${at}")
    string(REGEX MATCH "(${holders})" name "${at}")
    string(APPEND found "  ${header}:${line}: names ${name}\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "host interfaces that name a state holder:\n${found}")
endif()
