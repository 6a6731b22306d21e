# Builds one extension module for every host we support:
#   <Name>_own     static library against our own host layer (C++ tests, fuzzers)
#   <Name>_octave  build/octave/<Name>.mex for GNU Octave
#   <Name>_matlab  <Name>.mexa64 through FindMatlab, when LINK_TOOLKIT_MATLAB is on
# The glue and the shared frame are compiled once per host, because they see
# that host's mex.h; the host-free cores are linked in as they are.

set(LINK_FRAME_SOURCES
  ${PROJECT_SOURCE_DIR}/host/field_reader.cpp
  ${PROJECT_SOURCE_DIR}/host/entry_guard.cpp
  ${PROJECT_SOURCE_DIR}/host/matrix_printer.cpp
  ${PROJECT_SOURCE_DIR}/host/resource_limits.cpp)
set(LINK_VERSION_SOURCE ${PROJECT_SOURCE_DIR}/host/api_version.cpp)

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

if(LINK_TOOLKIT_MATLAB)
  find_package(Matlab REQUIRED COMPONENTS MX_LIBRARY)
endif()

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated)

# A fresh manifest (new UUID) for every build of every variant of a module.
function(link_module_manifest out_var variant)
  set(manifest_c ${CMAKE_BINARY_DIR}/generated/${variant}_manifest.c)
  add_custom_command(OUTPUT ${manifest_c}
    COMMAND make_manifest ${manifest_c}
    DEPENDS make_manifest ${ARGN}
    COMMENT "Writing the version manifest of ${variant}")
  set(${out_var} ${manifest_c} PARENT_SCOPE)
endfunction()

function(add_link_module)
  cmake_parse_arguments(M "" "NAME" "GLUE;CORE" ${ARGN})

  link_module_manifest(manifest_c ${M_NAME}_own ${M_GLUE} ${LINK_FRAME_SOURCES})
  add_library(${M_NAME}_own STATIC ${M_GLUE} ${LINK_FRAME_SOURCES} ${LINK_VERSION_SOURCE} ${manifest_c})
  target_include_directories(${M_NAME}_own PUBLIC ${PROJECT_SOURCE_DIR}/host/own PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${M_NAME}_own PUBLIC own_host ${M_CORE})

  if(LINK_TOOLKIT_OCTAVE AND NOT LINK_TOOLKIT_SANITIZE)
    link_module_manifest(manifest_c ${M_NAME}_octave ${M_GLUE} ${LINK_FRAME_SOURCES})
    add_library(${M_NAME}_octave MODULE ${M_GLUE} ${LINK_FRAME_SOURCES} ${LINK_VERSION_SOURCE} ${manifest_c})
    target_include_directories(${M_NAME}_octave PRIVATE ${OCTAVE_INCLUDE_DIRS} ${PROJECT_SOURCE_DIR})
    target_link_libraries(${M_NAME}_octave PRIVATE ${M_CORE})
    target_link_options(${M_NAME}_octave PRIVATE -Wl,-Bsymbolic)
    set_target_properties(${M_NAME}_octave PROPERTIES
      OUTPUT_NAME ${M_NAME} PREFIX "" SUFFIX ".mex"
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/octave)
  endif()

  if(LINK_TOOLKIT_MATLAB)
    # matlab_add_mex adds MATLAB's own version export, so ours is left out.
    link_module_manifest(manifest_c ${M_NAME}_matlab ${M_GLUE} ${LINK_FRAME_SOURCES})
    matlab_add_mex(NAME ${M_NAME}_matlab OUTPUT_NAME ${M_NAME}
      SRC ${M_GLUE} ${LINK_FRAME_SOURCES} ${manifest_c} LINK_TO ${M_CORE})
    target_include_directories(${M_NAME}_matlab PRIVATE ${PROJECT_SOURCE_DIR})
  endif()
endfunction()
