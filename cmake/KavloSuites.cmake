# Run by CTest (not by the configure step): lists the tests of one GoogleTest program and writes one
# CTest entry per test suite, which runs the suite's tests in one process. Called from the include file
# that kavlo_test_program writes, whenever the program is newer than the entries.
#
# Each entry, named <program>:<Suite>, runs `<program> --gtest_filter=<Suite>.*`. A failing test names
# itself in the program's output ("[  FAILED  ] Suite.Test"), which CTest prints for a failing entry;
# a hanging test is ended by the per-test time limit of the test main (KAVLO_TEST_TIMEOUT seconds,
# printed with its name), and the entry's own CTest time-out (the limit times the suite's tests, and a
# minute more) is only a backstop.

function(kavlo_write_suites)
  cmake_parse_arguments(_ "" "PROGRAM;TARGET;OUTPUT;WORKING_DIRECTORY;TEST_TIMEOUT" "ENVIRONMENT;ONE_PROCESS" ${ARGN})
  execute_process(COMMAND "${__PROGRAM}" --gtest_list_tests
                  WORKING_DIRECTORY "${__WORKING_DIRECTORY}"
                  TIMEOUT 60
                  OUTPUT_VARIABLE _listing
                  ERROR_VARIABLE _errors
                  RESULT_VARIABLE _rc)
  set(_text "# Written by cmake/KavloSuites.cmake from ${__PROGRAM} --gtest_list_tests.\n")
  if(NOT _rc EQUAL 0)
    # A program that cannot even list its tests fails as an entry of its own, with its output.
    string(APPEND _text "add_test([==[${__TARGET}_cannot_list_its_tests]==] [==[${__PROGRAM}]==] --gtest_list_tests)\n"
                        "set_tests_properties([==[${__TARGET}_cannot_list_its_tests]==] PROPERTIES"
                        " WORKING_DIRECTORY [==[${__WORKING_DIRECTORY}]==])\n")
    file(WRITE "${__OUTPUT}" "${_text}")
    return()
  endif()

  # "Suite." (or "Prefix/Suite." or "Suite/0.  # TypeParam = ...") opens a suite; "  Test" lines
  # (with an optional "  # GetParam() = ..." comment) are its tests.
  string(REPLACE ";" "\\;" _listing "${_listing}")
  string(REPLACE "\n" ";" _lines "${_listing}")
  set(_suites)
  set(_suite "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([A-Za-z0-9_/]+)\\.( +#.*)?$")
      set(_suite "${CMAKE_MATCH_1}")
      list(APPEND _suites "${_suite}")
      set(_count_${_suite} 0)
    elseif(_suite AND _line MATCHES "^  [A-Za-z0-9_/]+")
      math(EXPR _count_${_suite} "${_count_${_suite}} + 1")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _suites)

  # A bracket argument is one argument: its semicolons separate the variables of the property.
  set(_env "${__ENVIRONMENT}")

  # Entries that run several suites in one process ("<entry>=<filter>", kavlo_tests_in_one_process):
  # a suite that a pattern of the filter takes whole ("Suite.*", "Prefix*") is run there only, and
  # labels the entry with its name.
  set(_together)
  foreach(_one IN LISTS __ONE_PROCESS)
    if(NOT _one MATCHES "^([^=]+)=(.+)$")
      continue()
    endif()
    set(_entry "${CMAKE_MATCH_1}")
    set(_filter "${CMAKE_MATCH_2}")
    string(REPLACE ":" ";" _patterns "${_filter}")
    if(_filter MATCHES "-")
      set(_patterns)  # a filter with exclusions takes no suite whole
    endif()
    set(_labels ${__TARGET})
    set(_count 0)
    foreach(_suite IN LISTS _suites)
      foreach(_p IN LISTS _patterns)
        # The pattern as a regular expression (test names hold no other character of one).
        string(REPLACE "." "\\." _re "${_p}")
        string(REPLACE "*" ".*" _re "${_re}")
        string(REPLACE "?" "." _re "${_re}")
        if("${_suite}.AnyTestName" MATCHES "^${_re}$" AND "${_suite}.X" MATCHES "^${_re}$")
          list(APPEND _together ${_suite})
          list(APPEND _labels ${_suite})
          math(EXPR _count "${_count} + ${_count_${_suite}}")
          break()
        endif()
      endforeach()
    endforeach()
    math(EXPR _backstop "${__TEST_TIMEOUT} * (${_count} + 1) + 60")
    set(_name "${__TARGET}:${_entry}")
    string(APPEND _text
      "add_test([==[${_name}]==] [==[${__PROGRAM}]==] [==[--gtest_filter=${_filter}]==])\n"
      "set_tests_properties([==[${_name}]==] PROPERTIES"
      " WORKING_DIRECTORY [==[${__WORKING_DIRECTORY}]==]"
      " ENVIRONMENT [==[${_env};KAVLO_TEST_TIMEOUT=${__TEST_TIMEOUT}]==]"
      " TIMEOUT ${_backstop} LABELS [==[${_labels}]==])\n")
  endforeach()

  foreach(_suite IN LISTS _suites)
    list(FIND _together "${_suite}" _at)
    if(_at GREATER -1)
      continue()
    endif()
    math(EXPR _backstop "${__TEST_TIMEOUT} * ${_count_${_suite}} + 60")
    # Named "<program>:<Suite>": suites of one name live in more than one program.
    set(_name "${__TARGET}:${_suite}")
    string(APPEND _text
      "add_test([==[${_name}]==] [==[${__PROGRAM}]==] [==[--gtest_filter=${_suite}.*]==])\n"
      "set_tests_properties([==[${_name}]==] PROPERTIES"
      " WORKING_DIRECTORY [==[${__WORKING_DIRECTORY}]==]"
      " ENVIRONMENT [==[${_env};KAVLO_TEST_TIMEOUT=${__TEST_TIMEOUT}]==]"
      " TIMEOUT ${_backstop} LABELS [==[${__TARGET}]==])\n")
  endforeach()
  file(WRITE "${__OUTPUT}" "${_text}")
endfunction()
