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
string(REPLACE "," ";" layers "${LAYERS}")
string(REPLACE "," "|" holders "${HOLDERS}")
set(found "")
foreach(layer IN LISTS layers)
  if(NOT IS_DIRECTORY "${ROOT}/${layer}")
    message(FATAL_ERROR "no folder ${ROOT}/${layer}")
  endif()
  file(GLOB_RECURSE headers LIST_DIRECTORIES false "${ROOT}/${layer}/*host*.h")
  list(SORT headers)
  foreach(header IN LISTS headers)
    file(STRINGS "${header}" lines)
    set(line 0)
    foreach(text IN LISTS lines)
      math(EXPR line "${line} + 1")
      set(rest "${text}")
      while(rest MATCHES "(^|[^A-Za-z0-9_])(${holders})([^A-Za-z0-9_]|$)")
        string(APPEND found "  ${header}:${line}: names ${CMAKE_MATCH_2}\n")
        string(FIND "${rest}" "${CMAKE_MATCH_2}" at)
        string(LENGTH "${CMAKE_MATCH_2}" length)
        math(EXPR after "${at} + ${length}")
        string(SUBSTRING "${rest}" ${after} -1 rest)
      endwhile()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "host interfaces that name a state holder:\n${found}")
endif()
