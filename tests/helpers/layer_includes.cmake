# Fails when a file of a layer includes with "../": such an include climbs out of the
# layer's folder and past the rule the layers' include folders keep.
#
#   cmake -DROOT=<folder of the layers> -DLAYERS=<layer,layer,…> -P layer_includes.cmake
#
# Every file under ROOT/<layer>/ is read; each such include is named with its file and line.
if(NOT ROOT OR NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -DROOT=<folder> -DLAYERS=<layer,…> -P layer_includes.cmake")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/source_lines.cmake)
string(REPLACE "," ";" layers "${LAYERS}")
set(climbing "(^|\n)[ \t]*#[ \t]*include[ \t]*[<\"][^>\"\n]*\\.\\./[^\n]*")
set(found "")
foreach(layer IN LISTS layers)
  if(NOT IS_DIRECTORY "${ROOT}/${layer}")
    message(FATAL_ERROR "no folder ${ROOT}/${layer}")
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${ROOT}/${layer}/*")
  list(SORT files)
  foreach(file IN LISTS files)
    file(READ "${file}" text)
    tamberly_matches_by_line("${text}" "${climbing}" matches)
    foreach(at IN LISTS matches)
      string(REGEX REPLACE "^([0-9]+):" "\\1: climbs out of its layer: " at "${at}")
      string(APPEND found "  ${file}:${at}\n")
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes with ../ in a layer:\n${found}")
endif()
