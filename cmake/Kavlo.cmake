# Helpers shared by every folder.

# kavlo_add_tests(<name> <libs...>): one GoogleTest program per folder, made of tests/*.cpp.
function(kavlo_add_tests name)
  if(NOT KAVLO_TESTS)
    return()
  endif()
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} kavlo_testkit GTest::gtest GTest::gmock)
  # Test sources are mostly assertion macros: optimising them costs build time and buys nothing.
  # The code under test keeps its optimised build.
  target_compile_options(${name} PRIVATE -O0)
  kavlo_test_program(${name})
endfunction()

# kavlo_test_program(<target>): a GoogleTest program run by CTest, one entry per test suite (see
# cmake/KavloSuites.cmake). The program gets the test main (kavlo/TestMain: GoogleTest's main with a
# time limit for each test). Tests run from the build folder, where the compiler ran, so that source
# paths in __FILE__ resolve under ccache too, with KAVLO_MODULE_LIST naming the modules that the
# test roots' program folder holds.
set(KAVLO_TEST_TIMEOUT 300 CACHE STRING "Seconds a single test may run before the test main ends it")
set(KAVLO_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KavloSuites.cmake CACHE INTERNAL "")
function(kavlo_test_program target)
  target_link_libraries(${target} PRIVATE kavlo_testmain)
  set_property(GLOBAL APPEND PROPERTY KAVLO_TEST_PROGRAMS ${target})
  set(_base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  string(CONCAT _content
    "if(EXISTS [==[$<TARGET_FILE:${target}>]==])\n"
    "  if(NOT EXISTS [==[${_base}.cmake]==] OR\n"
    "     NOT [==[${_base}.cmake]==] IS_NEWER_THAN [==[$<TARGET_FILE:${target}>]==] OR\n"
    "     NOT [==[${_base}.cmake]==] IS_NEWER_THAN [==[${KAVLO_SUITES_SCRIPT}]==] OR\n"
    "     NOT [==[${_base}.cmake]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")\n"
    "    include([==[${KAVLO_SUITES_SCRIPT}]==])\n"
    "    kavlo_write_suites(PROGRAM [==[$<TARGET_FILE:${target}>]==] TARGET [==[${target}]==]\n"
    "      OUTPUT [==[${_base}.cmake]==] WORKING_DIRECTORY [==[${CMAKE_BINARY_DIR}]==]\n"
    "      TEST_TIMEOUT [==[${KAVLO_TEST_TIMEOUT}]==]\n"
    "      ENVIRONMENT [==[KAVLO_MODULE_LIST=${KAVLO_TEST_MODULE_LIST_FILE}]==]\n"
    "      ONE_PROCESS [==[$<TARGET_PROPERTY:${target},KAVLO_ONE_PROCESS>]==])\n"
    "  endif()\n"
    "  include([==[${_base}.cmake]==])\n"
    "else()\n"
    "  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  file(GENERATE OUTPUT "${_base}_include.cmake" CONTENT "${_content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_base}_include.cmake")
endfunction()

# kavlo_tests_in_one_process(<program> <entry> <filter>): an entry <program>:<entry> that runs the tests
# the GoogleTest filter names (patterns joined by ':') in one process, for faults that show only when
# they follow one another. Each test runs once in a `ctest`: a suite the filter runs whole has no entry
# of its own, and its name is a label of this entry, so `ctest -L <Suite>` runs it.
function(kavlo_tests_in_one_process program entry filter)
  if(TARGET ${program})
    set_property(TARGET ${program} APPEND PROPERTY KAVLO_ONE_PROCESS "${entry}=${filter}")
  endif()
endfunction()

# kavlo_module(<target> <windows file name> [TEST_ONLY]): a built module that the machine root's
# program folder holds, under the name the programs load it by. TEST_ONLY modules appear only in the
# roots that tests lay out.
set(KAVLO_MODULE_LIST_FILE ${CMAKE_BINARY_DIR}/kavlo-modules.txt CACHE INTERNAL "")
set(KAVLO_TEST_MODULE_LIST_FILE ${CMAKE_BINARY_DIR}/kavlo-test-modules.txt CACHE INTERNAL "")
function(kavlo_module target winname)
  if("TEST_ONLY" IN_LIST ARGN)
    set_property(GLOBAL APPEND PROPERTY KAVLO_TEST_MODULES "${winname}=$<TARGET_FILE:${target}>")
  else()
    set_property(GLOBAL APPEND PROPERTY KAVLO_MODULES "${winname}=$<TARGET_FILE:${target}>")
    kavlo_run_needs(${target})
  endif()
endfunction()

# kavlo_program_file(<windows file name> <file>): a data file made at build time that the program
# folder holds. Unlike a module it is copied into each root, so a program that writes it never
# changes the build's own file.
function(kavlo_program_file winname file)
  set_property(GLOBAL APPEND PROPERTY KAVLO_MODULES "+${winname}=${file}")
  set_property(GLOBAL APPEND PROPERTY KAVLO_RUN_FILES "${file}")
endfunction()

# ---- what `make run` builds -------------------------------------------------------------------------
# The target kavlo_run builds what the programs load and start, and nothing of the tests, benchmarks
# or fuzz targets: the two programs with the libraries they link, every module and data file of the
# program folder (kavlo_module, kavlo_program_file), the root layout tool, and what is named here with
# kavlo_run_needs (a library loaded by path, a tool started as a process). `make test` builds all, in
# the same folder, over what `make run` built.
#
# kavlo_run_needs(<target>...): targets kavlo_run builds besides those.
function(kavlo_run_needs)
  set_property(GLOBAL APPEND PROPERTY KAVLO_RUN_TARGETS ${ARGN})
endfunction()

# kavlo_add_run_target(): after every folder is read.
function(kavlo_add_run_target)
  get_property(_targets GLOBAL PROPERTY KAVLO_RUN_TARGETS)
  get_property(_files GLOBAL PROPERTY KAVLO_RUN_FILES)
  list(REMOVE_DUPLICATES _targets)
  list(REMOVE_DUPLICATES _files)
  # The data files are outputs of build steps (or written when CMake runs); naming the files, not
  # their steps' targets, lets Ninja find the step for each.
  add_custom_target(kavlo_run DEPENDS ${_files})
  foreach(_t IN LISTS _targets)
    if(NOT TARGET ${_t})
      message(FATAL_ERROR "kavlo_run_needs: no target ${_t}")
    endif()
    add_dependencies(kavlo_run ${_t})
  endforeach()
endfunction()

function(kavlo_write_module_list)
  get_property(_mods GLOBAL PROPERTY KAVLO_MODULES)
  get_property(_tests GLOBAL PROPERTY KAVLO_TEST_MODULES)
  string(REPLACE ";" "\n" _text "${_mods}")
  file(GENERATE OUTPUT ${KAVLO_MODULE_LIST_FILE} CONTENT "${_text}\n")
  list(APPEND _mods ${_tests})
  string(REPLACE ";" "\n" _text "${_mods}")
  file(GENERATE OUTPUT ${KAVLO_TEST_MODULE_LIST_FILE} CONTENT "${_text}\n")
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/Resources.cmake)

# ---- precompiled headers ----------------------------------------------------------------------------
# The large headers that most files include (the framework's, the window and drawing layers', GoogleTest
# and the common standard headers) are compiled once per library, and once for all test programs,
# instead of once per file. A file is compiled as if it began with the listed headers; one that cannot
# be (it relies on a macro being undefined before those headers, say) opts out with
#   set_source_files_properties(File.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
# beside its target. KAVLO_PCH=OFF builds without any.
option(KAVLO_PCH "Precompile the large common headers" ON)
set(KAVLO_STD_HEADERS <algorithm> <functional> <map> <memory> <mutex> <string> <vector>)

# kavlo_precompile(<target> <header>...): the target's own precompiled headers (<...> names).
function(kavlo_precompile target)
  if(KAVLO_PCH AND TARGET ${target})
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# _kavlo_links_to(<target> <library> <out>): whether target links library, directly or through others.
function(_kavlo_links_to target library out)
  set(_seen)
  set(_todo ${target})
  set(${out} FALSE PARENT_SCOPE)
  while(_todo)
    list(POP_FRONT _todo _t)
    if(_t IN_LIST _seen OR NOT TARGET ${_t})
      continue()
    endif()
    list(APPEND _seen ${_t})
    if(_t STREQUAL library)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    get_target_property(_type ${_t} TYPE)
    set(_libs)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_direct ${_t} LINK_LIBRARIES)
      if(_direct)
        list(APPEND _libs ${_direct})
      endif()
    endif()
    get_target_property(_iface ${_t} INTERFACE_LINK_LIBRARIES)
    if(_iface)
      list(APPEND _libs ${_iface})
    endif()
    foreach(_l IN LISTS _libs)
      # $<LINK_ONLY:x> and $<LINK_LIBRARY:...,x> name a library too.
      if(_l MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
        set(_l ${CMAKE_MATCH_1})
      elseif(_l MATCHES "^\\$<LINK_LIBRARY:[^,]+,([^>]+)>$")
        set(_l ${CMAKE_MATCH_1})
      endif()
      if(TARGET ${_l})
        list(APPEND _todo ${_l})
      endif()
    endforeach()
  endwhile()
endfunction()

# kavlo_precompile_tests(): after every folder is read. The test programs share two precompiled
# headers, built by two small programs of their own with the tests' flags (-O0, position-independent
# executable): GoogleTest and the standard headers, with the framework's window and object headers
# for programs that link the framework.
function(kavlo_precompile_tests)
  get_property(_programs GLOBAL PROPERTY KAVLO_TEST_PROGRAMS)
  if(NOT KAVLO_PCH OR NOT _programs)
    return()
  endif()
  set(_main ${CMAKE_BINARY_DIR}/kavlo_pch_main.cpp)
  file(CONFIGURE OUTPUT ${_main} CONTENT "int main() { return 0; }\n")
  set(_headers <gtest/gtest.h> ${KAVLO_STD_HEADERS} <chrono> <cstring> <thread>)
  add_executable(kavlo_test_pch ${_main})
  target_link_libraries(kavlo_test_pch PRIVATE GTest::gtest)
  target_compile_options(kavlo_test_pch PRIVATE -O0)
  target_precompile_headers(kavlo_test_pch PRIVATE ${_headers})
  add_executable(kavlo_test_pch_afx ${_main})
  target_link_libraries(kavlo_test_pch_afx PRIVATE GTest::gtest platform_mfc)
  target_compile_options(kavlo_test_pch_afx PRIVATE -O0)
  target_precompile_headers(kavlo_test_pch_afx PRIVATE ${_headers} <windows.h> <afxwin.h> <afxole.h>)
  foreach(_p IN LISTS _programs)
    get_target_property(_own ${_p} PRECOMPILE_HEADERS)
    if(_own)
      continue()  # a program with headers of its own keeps them
    endif()
    _kavlo_links_to(${_p} platform_mfc _afx)
    if(_afx)
      target_precompile_headers(${_p} REUSE_FROM kavlo_test_pch_afx)
    else()
      target_precompile_headers(${_p} REUSE_FROM kavlo_test_pch)
    endif()
  endforeach()
endfunction()

# ---- unity batches ----------------------------------------------------------------------------------
# The listed files of the largest libraries and test programs compile in batches of KAVLO_UNITY_BATCH,
# each batch one compiler run, so that the headers and the code they instantiate are compiled once per
# batch instead of once per file. Only files listed in cmake/unity/<target>.txt join a batch; every
# other file of the target (a file added since, or one taken out) compiles alone. A file leaves the
# batches by deleting its line. A using-directive at file scope stays in force for the files after it
# in a batch, so files batch only with files that have the same using-directives (read when CMake
# runs: a listed file that gains or loses one is regrouped at the next configure). The lists were
# made from files that define no macro they do not undefine again (or that the list undefines after
# every file, with a line "#undef NAME") and define no internal (static or
# unnamed-namespace) name, nor a free function, whose name another listed file of the target defines
# too, and were built as one batch per group of directives to show that they compile together in any
# grouping. Most of a batch's cost is the headers, parsed and their inline code compiled once per
# batch, so the libraries the programs need use larger batches (a line "#batch N" in their list), and
# the test programs 16 files a batch (a changed test recompiles its batch, a few seconds more than the
# file alone).
option(KAVLO_UNITY "Compile the listed files of the largest targets in batches" ON)
set(KAVLO_UNITY_BATCH 8 CACHE STRING "Files per unity batch where a list names none (0: each group of a list in one)")
function(kavlo_unity target)
  set(_list ${PROJECT_SOURCE_DIR}/cmake/unity/${target}.txt)
  if(NOT KAVLO_UNITY OR NOT TARGET ${target} OR NOT EXISTS ${_list})
    return()
  endif()
  file(STRINGS ${_list} _listed REGEX "^[^#]")
  # "#undef NAME" lines: macros that listed files may leave defined, undefined after each file.
  file(STRINGS ${_list} _undefs REGEX "^#undef [A-Za-z_][A-Za-z0-9_]*$")
  # "#batch N": the list's own batch size, unless KAVLO_UNITY_BATCH is 0 (every group in one batch).
  set(_size ${KAVLO_UNITY_BATCH})
  file(STRINGS ${_list} _own REGEX "^#batch [1-9][0-9]*$")
  if(_own AND KAVLO_UNITY_BATCH GREATER 0)
    string(REGEX REPLACE "^#batch " "" _size "${_own}")
  endif()
  if(_undefs)
    list(JOIN _undefs "\n" _after)
    set_target_properties(${target} PROPERTIES UNITY_BUILD_CODE_AFTER_INCLUDE "${_after}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_list})
  get_target_property(_srcs ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  foreach(_s IN LISTS _srcs)
    cmake_path(ABSOLUTE_PATH _s BASE_DIRECTORY ${_dir} NORMALIZE OUTPUT_VARIABLE _abs)
    cmake_path(RELATIVE_PATH _abs BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE _rel)
    if(NOT _rel IN_LIST _listed)
      continue()  # compiled alone
    endif()
    # The group: the file's using-directives at file scope, then a batch number within them.
    file(STRINGS ${_abs} _using REGEX "^using namespace [A-Za-z0-9_:]+;")
    list(SORT _using)
    string(REPLACE "using namespace " "" _key "${_using}")
    string(MAKE_C_IDENTIFIER "u_${_key}" _key)
    if(NOT DEFINED _count_${_key})
      set(_count_${_key} 0)
    endif()
    if(_size GREATER 0)
      math(EXPR _batch "${_count_${_key}} / ${_size}")
    else()
      set(_batch 0)
    endif()
    math(EXPR _count_${_key} "${_count_${_key}} + 1")
    set_source_files_properties(${_abs} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${_key}_${_batch})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# kavlo_unity_all(): after every folder is read: every library and test program that has a list.
function(kavlo_unity_all)
  file(GLOB _lists ${PROJECT_SOURCE_DIR}/cmake/unity/*.txt)
  foreach(_l IN LISTS _lists)
    cmake_path(GET _l STEM _t)
    kavlo_unity(${_t})
  endforeach()
endfunction()
