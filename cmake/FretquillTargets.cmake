# Shared target helpers. Sources are collected from their folders so the build
# never drifts from the files that exist.

function(fretquill_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(FRETQUILL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# fretquill_library(NAME [PARTS subfolders...] [PUBLIC deps...] [PRIVATE deps...])
# A static library from Source/NAME/*.cpp and each part's Source/NAME/PART/*.cpp, aliased
# fretquill::NAME, with Source/ as its include root so headers are included as "NAME/Header.h"
# or "NAME/PART/Header.h".
function(fretquill_library name)
  cmake_parse_arguments(ARG "" "" "PARTS;PUBLIC;PRIVATE" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(part ${ARG_PARTS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${part}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  fretquill_static_library(fretquill_${name} "${sources}" "${ARG_PUBLIC}" "${ARG_PRIVATE}")
  add_library(fretquill::${name} ALIAS fretquill_${name})
endfunction()

# A folder without sources yet becomes an interface library with the same links.
function(fretquill_static_library target sources public private)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/Source ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${target} PUBLIC ${public} PRIVATE ${private})
    set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
    fretquill_warnings(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/Source ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${target} INTERFACE ${public})
  endif()
endfunction()

# fretquill_tests(NAME [PARTS subfolders...] [LIBS libs...] [PROPERTIES ctest properties...])
# One test program per folder of Tests/, from every *.cpp in it and in its parts' subfolders,
# registered with CTest.
function(fretquill_tests name)
  cmake_parse_arguments(ARG "" "" "PARTS;LIBS;PROPERTIES" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(part ${ARG_PARTS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${part}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  set(target ${name}_tests)
  add_executable(${target} ${sources})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} fretquill_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    FRETQUILL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    FRETQUILL_PROGRAM_DIR="${FRETQUILL_PROGRAM_DIR}")
  fretquill_warnings(${target})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 ${ARG_PROPERTIES})
endfunction()

# fretquill_benchmarks(NAME [LIBS libs...])
# One Google Benchmark program per folder of bench/, from every *.cpp in it.
function(fretquill_benchmarks name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(target ${name}_bench)
  add_executable(${target} ${sources})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${target} PRIVATE FRETQUILL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  fretquill_warnings(${target})
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt.
function(fretquill_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
