# vx_library(<target> SOURCES_IN <dir>... DEPS <targets>...)
# A static library of every .cpp directly inside the given folders. Headers are
# included from the top of the tree: #include "foundation/BUtlString.h".
function(vx_library target)
  cmake_parse_arguments(VX "" "" "SOURCES_IN;DEPS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS VX_SOURCES_IN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # Headers only, so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${VX_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${VX_DEPS})
endfunction()

# vx_tests(<target> SOURCES_IN <dir>... DEPS <targets>...)
# One GoogleTest program of every .cpp in the given folders, registered with CTest.
# Tests run with the folder of their fixtures as VX_TEST_DATA, and with the
# environment of TestEnvironment.cpp (headless SDL, llvmpipe in the calling thread),
# set inside the program: a list given to gtest_discover_tests' PROPERTIES is split
# into separate properties, so only its first variable would reach the tests.
function(vx_tests target)
  if(NOT VX_TESTS)
    return()
  endif()
  cmake_parse_arguments(VX "" "" "SOURCES_IN;DEPS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS VX_SOURCES_IN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources} ${PROJECT_SOURCE_DIR}/cmake/TestEnvironment.cpp)
  target_link_libraries(${target} PRIVATE ${VX_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE VX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
