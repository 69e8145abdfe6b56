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
set(climbing "(^|\n)[ \t]*#[ \t]*include[ \t]*[<\"][^>\"\n]*\\.\\./[^\n]*")
set(found "")
tamberly_layer_files("${ROOT}" "${LAYERS}" "*" files)
foreach(file IN LISTS files)
  file(READ "${file}" text)
  tamberly_matches_by_line("${text}" "${climbing}" matches)
  tamberly_name_matches("${file}" "${matches}" "climbs out of its layer" found)
endforeach()
if(found)
  message(FATAL_ERROR "includes with ../ in a layer:\n${found}")
endif()
