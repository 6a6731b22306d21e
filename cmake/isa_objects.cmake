# add_isa_objects(<target> SOURCES <files...> DEFINITIONS <defs...>)
# The paths picked when a call runs: SOURCES compiled once for AVX2 (with
# fused multiply-adds) and once for AVX-512 into object libraries
# <target>_avx2 and <target>_avx512 that join <target>, which gets
# DEFINITIONS to declare and pick them. Only on x86-64; elsewhere the
# target keeps its own forms alone.
function(add_isa_objects target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEFINITIONS" ${ARGN})
  if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    return()
  endif()
  set(flags_avx2 -mavx2 -mfma -mno-avx512f)
  set(flags_avx512 -mavx512f -mavx2 -mfma)
  foreach(isa avx2 avx512)
    add_library(${target}_${isa} OBJECT ${ARG_SOURCES})
    target_include_directories(${target}_${isa} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${target}_${isa} PRIVATE ${flags_${isa}})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_${isa}>)
  endforeach()
  target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
endfunction()
