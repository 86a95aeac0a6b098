# Fails on any function of src/ above a modified cyclomatic complexity of 30 or
# longer than 120 lines, as pmccabe counts them; skipped when pmccabe is missing.
#
#   cmake -DSOURCE_DIR=DIR -DWORK_DIR=WORK -P complexity_check.cmake  checks DIR/src
#   cmake -DSELF_TEST=ON -DWORK_DIR=WORK -P complexity_check.cmake     checks the check
#
# pmccabe reads C, not C++: past "override", "final", "noexcept" or "alignas(N)" it
# loses its place and leaves the functions after unseen. It reads copies in WORK with
# those blanked out, each line as long as before, and a file it still cannot read
# whole fails the check. The self-test writes functions at and
# just past each limit, behind such a word, and expects exactly those past a limit
# to be named, so that a change in pmccabe or its output cannot pass everything.

set(MOST_COMPLEXITY 30)
set(MOST_LINES 120)

find_program(PMCCABE pmccabe)
if(NOT PMCCABE)
  message("complexity check skipped: pmccabe is not installed (on Debian: apt-get install pmccabe)")
  return()
endif()

# Copies `file`, a path under `from`, to the same path under `to`, with the words of
# C++ that pmccabe cannot read blanked out.
function(copy_for_pmccabe from to file)
  file(READ "${from}/${file}" text)
  foreach(word override final noexcept)
    string(REGEX REPLACE "." " " blank "${word}")
    # Twice: a match takes the character after the word, which may start the next.
    foreach(pass 1 2)
      string(REGEX REPLACE "(^|[^A-Za-z0-9_])${word}([^A-Za-z0-9_]|$)" "\\1${blank}\\2"
             text "${text}")
    endforeach()
  endforeach()
  string(REGEX MATCHALL "alignas\\([^()]*\\)" alignments "${text}")
  foreach(alignment IN LISTS alignments)
    string(REGEX REPLACE "." " " blank "${alignment}")
    string(REPLACE "${alignment}" "${blank}" text "${text}")
  endforeach()
  file(WRITE "${to}/${file}" "${text}")
endfunction()

# Sets `out` to the functions of `files` (paths under WORK_DIR) past a limit, one
# "file(line): name: why" each.
function(functions_past_limits out)
  execute_process(COMMAND ${PMCCABE} ${ARGN} WORKING_DIRECTORY "${WORK_DIR}"
                  OUTPUT_VARIABLE report ERROR_VARIABLE complaints RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "pmccabe failed (${failed}):\n${complaints}")
  endif()
  if(complaints)
    message(FATAL_ERROR "pmccabe could not read every file whole, and leaves the functions "
                        "after those places unseen (copy_for_pmccabe blanks out what it "
                        "cannot read):\n${complaints}")
  endif()
  # Kept from splitting the lines into a list: ";" and square brackets, which no
  # function's place holds but an operator's name may.
  string(REPLACE ";" "," report "${report}")
  string(REPLACE "[" "<" report "${report}")
  string(REPLACE "]" ">" report "${report}")
  string(REPLACE "\n" ";" lines "${report}")
  set(past "")
  set(seen 0)
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    # Modified complexity, complexity, statements, first line, lines, where: name.
    if(NOT line MATCHES "^([0-9]+)\t[0-9]+\t[0-9]+\t[0-9]+\t([0-9]+)\t(.*)$")
      message(FATAL_ERROR "pmccabe wrote a line this check cannot read:\n${line}")
    endif()
    set(complexity ${CMAKE_MATCH_1})
    set(length ${CMAKE_MATCH_2})
    set(where "${CMAKE_MATCH_3}")
    math(EXPR seen "${seen} + 1")
    if(complexity GREATER MOST_COMPLEXITY)
      list(APPEND past "${where}: complexity ${complexity}, above ${MOST_COMPLEXITY}")
    endif()
    if(length GREATER MOST_LINES)
      list(APPEND past "${where}: ${length} lines, above ${MOST_LINES}")
    endif()
  endforeach()
  if(seen EQUAL 0)
    message(FATAL_ERROR "pmccabe named no function in: ${ARGN}")
  endif()
  set(${out} "${past}" PARENT_SCOPE)
endfunction()

# Writes `file` with a function `name` of `ifs` early returns, `lines` lines long.
function(write_function file name ifs lines)
  set(text "int ${name}(int x) {\n")
  foreach(i RANGE 1 ${ifs})
    string(APPEND text "  if (x == ${i}) return ${i};\n")
  endforeach()
  math(EXPR filler "${lines} - ${ifs} - 3")
  foreach(i RANGE 1 ${filler})
    string(APPEND text "  x += ${i};\n")
  endforeach()
  string(APPEND text "  return x;\n}\n")
  file(APPEND "${file}" "${text}")
endfunction()

if(SELF_TEST)
  file(MAKE_DIRECTORY "${WORK_DIR}")
  set(fixture "${WORK_DIR}/complexity_fixture.cc")
  # After what would hide them from pmccabe as written.
  file(WRITE "${fixture}" "// Functions at and past the limits.\n"
                          "struct alignas(8) A final : B {\n"
                          "  A(A&& a) noexcept : x_(a.x_) {}\n"
                          "  int f() const override { return x_; }\n"
                          "  int x_;\n"
                          "};\n")
  math(EXPR ifs_past "${MOST_COMPLEXITY}")
  math(EXPR ifs_at "${MOST_COMPLEXITY} - 1")
  math(EXPR lines_past "${MOST_LINES} + 1")
  math(EXPR complexity_past "${MOST_COMPLEXITY} + 1")
  write_function("${fixture}" complexity_at ${ifs_at} 40)
  write_function("${fixture}" complexity_past ${ifs_past} 40)
  write_function("${fixture}" length_at 1 ${MOST_LINES})
  write_function("${fixture}" length_past 1 ${lines_past})
  copy_for_pmccabe("${WORK_DIR}" "${WORK_DIR}/read" complexity_fixture.cc)
  functions_past_limits(past read/complexity_fixture.cc)
  list(TRANSFORM past REPLACE "^.*\\): " "")
  set(expected "complexity_past: complexity ${complexity_past}, above ${MOST_COMPLEXITY}"
               "length_past: ${lines_past} lines, above ${MOST_LINES}")
  if(NOT past STREQUAL expected)
    list(JOIN past "\n  " named)
    list(JOIN expected "\n  " wanted)
    message(FATAL_ERROR "the check named\n  ${named}\ninstead of\n  ${wanted}")
  endif()
  message("the check names exactly the functions past its limits")
  return()
endif()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/src/*.cc" "${SOURCE_DIR}/src/*.h")
list(SORT sources)
file(REMOVE_RECURSE "${WORK_DIR}/src")
foreach(source IN LISTS sources)
  copy_for_pmccabe("${SOURCE_DIR}" "${WORK_DIR}" "${source}")
endforeach()
functions_past_limits(past ${sources})
if(past)
  list(JOIN past "\n  " shown)
  message(FATAL_ERROR "functions past the limits; split them into functions that each say "
                      "what they do:\n  ${shown}")
endif()
list(LENGTH sources count)
message("no function of the ${count} files of src/ is above complexity ${MOST_COMPLEXITY} "
        "or ${MOST_LINES} lines")
