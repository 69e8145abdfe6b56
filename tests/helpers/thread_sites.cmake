# Fails when a file under ROOT makes a thread anywhere but in the executor
# (platform/executor.cpp), which every other file hands its work to: std::thread,
# std::jthread, std::async, QThread::create, QtConcurrent, a QThread made or derived
# from, pthread_create. Uses of the thread types that make none (std::thread::id,
# std::thread::hardware_concurrency, QThread::idealThreadCount) and comments are left alone.
#
#   cmake -DROOT=<folder> [-DTREE=ON] -P thread_sites.cmake
#
# Every .cpp and .h under ROOT is read; each site is named with its file and line. TREE
# (the program's own src/) leaves out the other programs named below.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<folder> [-DTREE=ON] -P thread_sites.cmake")
endif()

# The player of self-playing files is a program of its own, carried whole at the head of
# every self-playing file: it links only Qt and zlib, not the program's layers, and counts
# its payload on one std::thread while the first frames play.
set(other_programs "player/")
if(NOT TREE)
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
foreach(file IN LISTS files)
  if(file STREQUAL executor OR (other_programs AND file MATCHES "^${other_programs}"))
    continue()
  endif()
  file(READ "${ROOT}/${file}" text)
  # Comments go; the line breaks stay, and with them the line numbers.
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  tamberly_matches_by_line("${text}" "${making}" matches)
  # The character after the name goes.
  list(TRANSFORM matches REPLACE "[^A-Za-z0-9_:]$" "")
  tamberly_name_matches("${file}" "${matches}" "makes a thread outside the executor" found)
endforeach()
if(found)
  message(FATAL_ERROR "threads made outside ${executor}:\n${found}")
endif()
