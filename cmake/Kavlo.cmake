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
  target_link_libraries(${name} PRIVATE ${ARGN} kavlo_testkit GTest::gtest GTest::gmock GTest::gtest_main)
  # Test sources are mostly assertion macros: optimising them costs build time and buys nothing.
  # The code under test keeps its optimised build.
  target_compile_options(${name} PRIVATE -O0)
  # Tests run where the compiler ran, so that source paths in __FILE__ resolve under ccache too.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES TIMEOUT 300 ENVIRONMENT "KAVLO_MODULE_LIST=${KAVLO_TEST_MODULE_LIST_FILE}")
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
  endif()
endfunction()

# kavlo_program_file(<windows file name> <file>): a data file made at build time that the program
# folder holds. Unlike a module it is copied into each root, so a program that writes it never
# changes the build's own file.
function(kavlo_program_file winname file)
  set_property(GLOBAL APPEND PROPERTY KAVLO_MODULES "+${winname}=${file}")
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
