# One call registers a module for every host we support:
#   add_link_module(NAME <Name> GLUE <file> CORE <library> HELP <file.m>)
# gives
#   <Name>_own     static library against our own host layer (C++ tests, fuzzers)
#   <Name>_octave  <build>/octave/<Name>.mex for GNU Octave, help text beside it
#                  (the HELP file with @PROJECT_VERSION@ filled in)
#   <Name>_matlab  <Name>.mexa64 through FindMatlab, when LINK_TOOLKIT_MATLAB is on
#   <Name>_python  static library for the Python extension (python/), against
#                  our own host, its entry point named link_entry_<Name>
# and install rules for the modules and their help text.  The shared
# host layer (host/) is one static library per host, because it sees that host's
# mex.h; the host-free cores are linked as they are.  Every registered name is
# kept in the global property LINK_MODULES for the tests and fuzzers.

set(LINK_HOST_SOURCES
  ${PROJECT_SOURCE_DIR}/host/field_reader.cpp
  ${PROJECT_SOURCE_DIR}/host/link_reader.cpp
  ${PROJECT_SOURCE_DIR}/host/option_reader.cpp
  ${PROJECT_SOURCE_DIR}/host/entry_guard.cpp
  ${PROJECT_SOURCE_DIR}/host/resource_limits.cpp)
set(LINK_VERSION_SOURCE ${PROJECT_SOURCE_DIR}/host/api_version.cpp)
set(LINK_TOOLKIT_VERSION_SOURCE ${PROJECT_SOURCE_DIR}/host/toolkit_version.cpp)
# Where `cmake --install` puts the modules, their help texts and the examples:
# one folder to add to the Octave path.
set(LINK_INSTALL_DIR raman_link_toolkit)

if(LINK_TOOLKIT_SANITIZE)
  set(LINK_TOOLKIT_OCTAVE OFF)  # sanitizer runtimes cannot be loaded into octave-cli
endif()
if(LINK_TOOLKIT_OCTAVE)
  find_program(MKOCTFILE mkoctfile)
  if(NOT MKOCTFILE)
    message(WARNING "mkoctfile not found: the Octave modules and their tests are not built")
    set(LINK_TOOLKIT_OCTAVE OFF)
  else()
    execute_process(COMMAND ${MKOCTFILE} -p INCFLAGS OUTPUT_VARIABLE _oct_inc OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(_oct_inc UNIX_COMMAND "${_oct_inc}")
    set(OCTAVE_INCLUDE_DIRS "")
    foreach(flag IN LISTS _oct_inc)
      string(REGEX REPLACE "^-I" "" dir "${flag}")
      list(APPEND OCTAVE_INCLUDE_DIRS "${dir}")
    endforeach()
    find_program(OCTAVE_CLI octave-cli REQUIRED)
  endif()
endif()
if(LINK_TOOLKIT_OCTAVE)
  # The Octave modules and nothing else (what the Octave package builds).
  add_custom_target(octave_modules)
endif()

if(LINK_TOOLKIT_MATLAB)
  find_package(Matlab REQUIRED COMPONENTS MX_LIBRARY)
endif()

if(LINK_TOOLKIT_SANITIZE OR NOT EXISTS ${PROJECT_SOURCE_DIR}/python)
  # Sanitizer runtimes cannot be loaded into the Python interpreter either;
  # the Octave package's sources have no python/.
  set(LINK_TOOLKIT_PYTHON OFF)
endif()
if(LINK_TOOLKIT_PYTHON)
  # Debian's interpreter and its modules (NumPy, Dask), whatever python3 comes
  # first on PATH.
  if(NOT DEFINED Python_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python_EXECUTABLE /usr/bin/python3)
  endif()
  find_package(Python 3 COMPONENTS Interpreter Development.Module)
  set(PYBIND11_FINDPYTHON ON)
  find_package(pybind11 2.6 CONFIG QUIET)
  if(NOT Python_FOUND OR NOT pybind11_FOUND)
    message(WARNING "python3-dev or pybind11-dev not found: the Python package ramanlink is not built")
    set(LINK_TOOLKIT_PYTHON OFF)
  endif()
endif()

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)
# The project version for C++ (LINK_TOOLKIT_VERSION), from project().
configure_file(${PROJECT_SOURCE_DIR}/cmake/link_toolkit_version.h.in
               ${CMAKE_BINARY_DIR}/generated/link_toolkit_version.h @ONLY)

# The host-layer libraries, one per host.
function(link_add_host_libraries)
  add_library(link_host_own STATIC ${LINK_HOST_SOURCES})
  target_include_directories(link_host_own PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(link_host_own PUBLIC own_host link_parallel)
  if(LINK_TOOLKIT_OCTAVE)
    add_library(link_host_octave STATIC ${LINK_HOST_SOURCES})
    target_include_directories(link_host_octave PUBLIC ${OCTAVE_INCLUDE_DIRS} ${PROJECT_SOURCE_DIR})
    target_link_libraries(link_host_octave PUBLIC link_parallel)
  endif()
  if(LINK_TOOLKIT_MATLAB)
    add_library(link_host_matlab STATIC ${LINK_HOST_SOURCES})
    target_include_directories(link_host_matlab PUBLIC ${Matlab_INCLUDE_DIRS} ${PROJECT_SOURCE_DIR})
    target_compile_definitions(link_host_matlab PUBLIC MATLAB_MEX_FILE)
    target_link_libraries(link_host_matlab PUBLIC link_parallel)
  endif()
endfunction()

# Every static library of ours that `target` links, directly or not.
function(link_collect_libraries out_var target)
  set(seen ${${out_var}})
  get_target_property(deps ${target} LINK_LIBRARIES)
  foreach(dep IN LISTS deps)
    if(TARGET ${dep} AND NOT dep IN_LIST seen)
      get_target_property(type ${dep} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        list(APPEND seen ${dep})
        link_collect_libraries(seen ${dep})
      endif()
    endif()
  endforeach()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

# A fresh manifest (new UUID) whenever the module is relinked: the generated
# source depends on the glue and on every library the module links, so a
# change to any of them writes a new UUID.
function(link_module_manifest out_var variant glue)
  set(manifest_c ${CMAKE_BINARY_DIR}/generated/${variant}_manifest.c)
  add_custom_command(OUTPUT ${manifest_c}
    COMMAND make_manifest ${manifest_c}
    DEPENDS make_manifest ${glue} ${ARGN}
    COMMENT "Writing the version manifest of ${variant}")
  set(${out_var} ${manifest_c} PARENT_SCOPE)
endfunction()

function(add_link_module)
  cmake_parse_arguments(M "" "NAME;GLUE;CORE;HELP" "" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY LINK_MODULES ${M_NAME})
  set(libraries ${M_CORE})
  link_collect_libraries(libraries ${M_CORE})

  # Tests and fuzzers call the entry point directly: no manifest, no version export.
  add_library(${M_NAME}_own STATIC ${M_GLUE})
  target_link_libraries(${M_NAME}_own PUBLIC link_host_own ${M_CORE})

  # The help text with the project version filled in (@PROJECT_VERSION@).
  set(help_m ${CMAKE_BINARY_DIR}/help/${M_NAME}.m)
  configure_file(${M_HELP} ${help_m} @ONLY)

  if(LINK_TOOLKIT_OCTAVE)
    link_module_manifest(manifest_c ${M_NAME}_octave ${M_GLUE} link_host_octave ${libraries})
    add_library(${M_NAME}_octave MODULE ${M_GLUE} ${LINK_VERSION_SOURCE} ${LINK_TOOLKIT_VERSION_SOURCE} ${manifest_c})
    target_include_directories(${M_NAME}_octave PRIVATE ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${M_NAME}_octave PRIVATE link_host_octave ${M_CORE})
    target_link_options(${M_NAME}_octave PRIVATE -Wl,-Bsymbolic)
    add_dependencies(octave_modules ${M_NAME}_octave)
    set_target_properties(${M_NAME}_octave PROPERTIES
      OUTPUT_NAME ${M_NAME} PREFIX "" SUFFIX ".mex"
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/octave)
    # `help <Name>` reads the .m file beside the module; the compiled module
    # takes precedence for calls.
    configure_file(${help_m} ${CMAKE_BINARY_DIR}/octave/${M_NAME}.m COPYONLY)
    install(TARGETS ${M_NAME}_octave LIBRARY DESTINATION ${LINK_INSTALL_DIR})
    install(FILES ${help_m} DESTINATION ${LINK_INSTALL_DIR})
  endif()

  if(LINK_TOOLKIT_PYTHON)
    # One extension links every module, so each glue's entry point is
    # compiled under its own name there.
    add_library(${M_NAME}_python STATIC ${M_GLUE})
    target_compile_definitions(${M_NAME}_python PRIVATE mexFunction=link_entry_${M_NAME})
    target_link_libraries(${M_NAME}_python PUBLIC link_host_own ${M_CORE})
  endif()

  if(LINK_TOOLKIT_MATLAB)
    # matlab_add_mex adds MATLAB's own version export, so ours is left out.
    link_module_manifest(manifest_c ${M_NAME}_matlab ${M_GLUE} link_host_matlab ${libraries})
    matlab_add_mex(NAME ${M_NAME}_matlab OUTPUT_NAME ${M_NAME}
      SRC ${M_GLUE} ${LINK_TOOLKIT_VERSION_SOURCE} ${manifest_c} LINK_TO link_host_matlab ${M_CORE})
    target_include_directories(${M_NAME}_matlab PRIVATE ${CMAKE_BINARY_DIR}/generated)
    add_custom_command(TARGET ${M_NAME}_matlab POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${help_m} $<TARGET_FILE_DIR:${M_NAME}_matlab>/${M_NAME}.m
      COMMENT "Help text beside the MATLAB module ${M_NAME}")
    install(TARGETS ${M_NAME}_matlab LIBRARY DESTINATION ${LINK_INSTALL_DIR})
    install(FILES ${help_m} DESTINATION ${LINK_INSTALL_DIR})
  endif()
endfunction()
