# Per-deliverable variants of the bitmap classes: the same sources, compiled for the hardware library
# (no traces, no frame formats, its own row and copy rules) and for the title designer (a plain
# framework object, no box formats, no scaler). Hidden, so each module keeps its own copy.
set(_dib_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(kestor_dib STATIC ${_dib_dir}/Dib.cpp ${_dib_dir}/DibOps.cpp ${_dib_dir}/DibScale.cpp)
target_compile_definitions(kestor_dib PUBLIC KESTOR98_VARIANT)
target_include_directories(kestor_dib PUBLIC ${_dib_dir}/..)
target_link_libraries(kestor_dib PUBLIC kestor_refobject platform_mfc PRIVATE platform_mfc_module)
set_target_properties(kestor_dib PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# The title designer draws into sections of its own bitmap class as well.
add_library(titler_dib STATIC ${_dib_dir}/Dib.cpp ${_dib_dir}/DibOps.cpp ${_dib_dir}/DibSection.cpp
                              ${_dib_dir}/DibSectionDC.cpp)
target_compile_definitions(titler_dib PUBLIC TITLEVEXA_VARIANT)
target_include_directories(titler_dib PUBLIC ${_dib_dir}/..)
target_link_libraries(titler_dib PUBLIC platform_mfc platform_gdi PRIVATE platform_mfc_module)
set_target_properties(titler_dib PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

# One small test program per variant: each holds only its own copy of the classes.
if(KAVLO_TESTS)
  foreach(_variant kestor titler)
    set(_t editor_model_${_variant}_tests)
    add_executable(${_t} ${_dib_dir}/tests/variants/dib_${_variant}_test.cpp)
    target_link_libraries(${_t} PRIVATE ${_variant}_dib platform_mfc_module GTest::gtest)
    target_compile_options(${_t} PRIVATE -O0)
    kavlo_test_program(${_t})
  endforeach()
endif()
