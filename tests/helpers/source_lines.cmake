# Where a pattern matches in a file's text, by line, for the checks that read the source.
#
# tamberly_matches_by_line(TEXT REGEX OUT): every match of REGEX in TEXT, in order, each as
# "<line>:<match>" in the list OUT; <line> is the line the match's first character other
# than a line break stands on, and the match is stripped, its runs of white space folded
# to one space. A pattern whose matches may hold ";" does not fit in a list: not for those.
function(tamberly_matches_by_line text regex out)
  set(found "")
  set(line 1)
  while(text MATCHES "${regex}")
    set(match "${CMAKE_MATCH_0}")
    string(FIND "${text}" "${match}" at)
    string(SUBSTRING "${text}" 0 ${at} before)
    set(leading "")
    if(match MATCHES "^\n+")
      set(leading "${CMAKE_MATCH_0}")
    endif()
    string(REGEX REPLACE "[^\n]" "" breaks "${before}${leading}")
    string(LENGTH "${breaks}" skipped)
    math(EXPR line "${line} + ${skipped}")
    string(STRIP "${match}" shown)
    string(REGEX REPLACE "[ \t\n]+" " " shown "${shown}")
    list(APPEND found "${line}:${shown}")
    # What is left starts on the line the match ends on.
    string(LENGTH "${leading}" lead)
    string(SUBSTRING "${match}" ${lead} -1 rest)
    string(REGEX REPLACE "[^\n]" "" breaks "${rest}")
    string(LENGTH "${breaks}" inside)
    math(EXPR line "${line} + ${inside}")
    string(LENGTH "${before}${match}" consumed)
    string(SUBSTRING "${text}" ${consumed} -1 text)
  endwhile()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# tamberly_layer_files(ROOT LAYERS PATTERN OUT): the files matching PATTERN below
# ROOT/<layer>/ for each layer of LAYERS ("a,b,…"), layer by layer, each layer's sorted, in
# the list OUT. A layer without its folder stops the check.
function(tamberly_layer_files root layers pattern out)
  string(REPLACE "," ";" layers "${layers}")
  set(all "")
  foreach(layer IN LISTS layers)
    if(NOT IS_DIRECTORY "${root}/${layer}")
      message(FATAL_ERROR "no folder ${root}/${layer}")
    endif()
    file(GLOB_RECURSE files LIST_DIRECTORIES false "${root}/${layer}/${pattern}")
    list(SORT files)
    list(APPEND all ${files})
  endforeach()
  set(${out} "${all}" PARENT_SCOPE)
endfunction()

# tamberly_name_matches(FILE MATCHES WHAT OUT): appends to the text in OUT one line
# "  FILE:<line>: WHAT: <match>" for each entry of MATCHES (as tamberly_matches_by_line
# gives them).
function(tamberly_name_matches file matches what out)
  set(text "${${out}}")
  foreach(at IN LISTS matches)
    string(REGEX REPLACE "^([0-9]+):" "\\1: ${what}: " at "${at}")
    string(APPEND text "  ${file}:${at}\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
