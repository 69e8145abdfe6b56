# Fails when a file under ROOT makes a thread anywhere but in the executor
# (platform/executor.cpp), which every other file hands its work to: std::thread,
# std::jthread, std::async, QThread::create, QtConcurrent, a QThread made or derived
# from, pthread_create. Uses of the thread types that make none (std::thread::id,
# std::thread::hardware_concurrency, QThread::idealThreadCount) and comments are left alone.
#
#   cmake -DROOT=<folder> [-DTREE=ON] -P thread_sites.cmake
#
# Every .cpp and .h under ROOT is read; each site is named with its file and line. TREE
# (the program's own src/) also takes the lists below into account.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<folder> [-DTREE=ON] -P thread_sites.cmake")
endif()

# ---- Files whose threads are being moved onto the executor on other branches. ----
# The list is emptied when those branches come in. A file named here that makes no thread
# any more fails the check as well, so that the list never outlives its sites.
set(SITES_LEFT_FOR_OTHER_BRANCHES
  board/board_size_asks.cpp
  board/frame_crop.cpp
  board/frame_display.cpp
  core/frame_store.cpp
  core/frame_store.h
  core/jobs.cpp
  core/jobs.h
  core/space_reclaimer.cpp
  core/space_reclaimer.h
  recording/record_pipeline.cpp
  recording/record_pipeline.h)

# The player of self-playing files is a program of its own, carried whole at the head of
# every self-playing file: it links only Qt and zlib, not the program's layers, and counts
# its payload on one std::thread while the first frames play.
set(other_programs "player/")
if(NOT TREE)
  set(SITES_LEFT_FOR_OTHER_BRANCHES "")
  set(other_programs "")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/source_lines.cmake)
set(executor platform/executor.cpp)
set(id "[A-Za-z0-9_]")
set(making "std::j?thread([^:A-Za-z0-9_]|$)|std::async([^A-Za-z0-9_]|$)|QThread::create${id}*")
string(APPEND making "|QtConcurrent::${id}+|(public|protected|private)[ \t\n]+QThread([^:A-Za-z0-9_]|$)")
string(APPEND making "|new[ \t\n]+QThread([^:A-Za-z0-9_]|$)|pthread_create")

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/*.cpp" "${ROOT}/*.h")
list(SORT files)
set(found "")
set(left "")
foreach(file IN LISTS files)
  if(file STREQUAL executor OR (other_programs AND file MATCHES "^${other_programs}"))
    continue()
  endif()
  file(READ "${ROOT}/${file}" text)
  # Comments go; the line breaks stay, and with them the line numbers.
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  tamberly_matches_by_line("${text}" "${making}" matches)
  foreach(at IN LISTS matches)
    if(file IN_LIST SITES_LEFT_FOR_OTHER_BRANCHES)
      list(APPEND left ${file})
    else()
      # The character after the name goes.
      string(REGEX REPLACE "[^A-Za-z0-9_:]$" "" at "${at}")
      string(REGEX REPLACE "^([0-9]+):" "\\1: makes a thread outside the executor: " at "${at}")
      string(APPEND found "  ${file}:${at}\n")
    endif()
  endforeach()
endforeach()
foreach(file IN LISTS SITES_LEFT_FOR_OTHER_BRANCHES)
  if(NOT file IN_LIST left)
    string(APPEND found "  ${file}: listed as left for other branches, but makes no thread: take it off the list\n")
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "threads made outside ${executor}:\n${found}")
endif()
