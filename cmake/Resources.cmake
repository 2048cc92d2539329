# Resource modules. kavlo-rc (tools/rc) compiles resource scripts into a C++ source file holding
# one byte table, exported by the module as KavloResourceTable; the platform's resource functions
# find it there (platform/win32/base/src/res).

get_filename_component(KAVLO_RC_INCLUDE_DIR ${CMAKE_CURRENT_LIST_DIR}/../tools/rc/include ABSOLUTE)

# kavlo_resources(<target> <script.rc>...): compiles the scripts at build time into the resources
# of a shared library or executable. Scripts name other files relative to themselves; they find
# <kavlo_rc.h> (the platform's style and key names) on the search path.
function(kavlo_resources target)
  set(_scripts)
  foreach(_s ${ARGN})
    get_filename_component(_abs ${_s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND _scripts ${_abs})
  endforeach()
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  set(_dep ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.d)
  add_custom_command(OUTPUT ${_out}
    COMMAND kavlo-rc -I ${KAVLO_RC_INCLUDE_DIR} --depfile ${_dep} -o ${_out} ${_scripts}
    DEPENDS kavlo-rc ${_scripts}
    DEPFILE ${_dep}
    COMMENT "Compiling the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${_out})
  # The table is plain bytes and includes nothing: no precompiled header, whose options (a
  # sanitizer's among them) it need not share.
  set_source_files_properties(${_out} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  if(KAVLO_SANITIZE OR KAVLO_FUZZ)
    # Every module exports its table under the one name by design; a program that links two such
    # modules directly (the editor and the hardware library) would trip the sanitizer's
    # one-definition check, in the sanitizer and the fuzz builds alike. The table is constant bytes
    # and needs no redzones.
    set_source_files_properties(${_out} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=address")
  endif()
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "EXECUTABLE")
    # A program's table must be in its dynamic symbol table, where the platform looks it up.
    target_link_options(${target} PRIVATE "LINKER:--export-dynamic-symbol=KavloResourceTable")
  endif()
endfunction()

# kavlo_resource_library(<target> <windows file name> [TEST_ONLY] <script.rc>...): a resource-only
# shared library, laid out in the machine root's program folder under its Windows name.
function(kavlo_resource_library target winname)
  set(_scripts ${ARGN})
  set(_flag)
  if("TEST_ONLY" IN_LIST _scripts)
    list(REMOVE_ITEM _scripts TEST_ONLY)
    set(_flag TEST_ONLY)
  endif()
  add_library(${target} SHARED)
  kavlo_resources(${target} ${_scripts})
  target_link_options(${target} PRIVATE "LINKER:--as-needed")
  kavlo_module(${target} ${winname} ${_flag})
endfunction()
