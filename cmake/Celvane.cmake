# One static library per subsystem folder. Sources are globbed so that adding
# a file pair never means editing a shared list.
function(celvane_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT srcs)
    # A folder whose first files have not arrived yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  # A library split into sub-folders by domain keeps its headers reachable by bare name, so
  # moving a file between sub-folders touches no #include.
  file(GLOB subdirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  set(includes ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(dir ${subdirs})
    if(IS_DIRECTORY ${dir})
      list(APPEND includes ${dir})
    endif()
  endforeach()
  target_include_directories(${name} PUBLIC ${includes})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# One GoogleTest executable per tests/<folder>, labelled with the folder.
# FIXTURE names a CTest fixture that every test of the folder requires.
function(celvane_tests folder)
  cmake_parse_arguments(ARG "" "FIXTURE" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(exe test_${folder})
  add_executable(${exe} ${srcs} ${CMAKE_SOURCE_DIR}/tests/support/own_temp_folder.cpp)
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  if(CELVANE_TEST_CODE_FLAGS)
    target_compile_options(${exe} PRIVATE ${CELVANE_TEST_CODE_FLAGS})
  endif()
  celvane_test_paths(${exe} CELVANE_TEST_DATA "${CMAKE_SOURCE_DIR}/tests/data" CELVANE_SOURCE_DIR "${CMAKE_SOURCE_DIR}")
  set(props LABELS ${folder})
  if(ARG_FIXTURE)
    list(APPEND props FIXTURES_REQUIRED ${ARG_FIXTURE})
  endif()
  # The scenarios under Xvfb mostly wait on the window, not the processor: each keeps its own
  # entry so that several run side by side.
  if(CELVANE_TEST_BATCH AND NOT folder STREQUAL "e2e")
    set(listed ${CMAKE_CURRENT_BINARY_DIR}/${exe}_batches.cmake)
    add_custom_command(TARGET ${exe} POST_BUILD
      COMMAND sh ${CMAKE_SOURCE_DIR}/tests/support/gtest_batches.sh $<TARGET_FILE:${exe}> ${listed}
              ${folder} "${ARG_FIXTURE}" ${CMAKE_CURRENT_BINARY_DIR} ${CELVANE_TEST_BATCH_SIZE}
      BYPRODUCTS ${listed}
      VERBATIM)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_include.cmake)
    file(WRITE ${include_file}
      "if(EXISTS \"${listed}\")\n  include(\"${listed}\")\nelse()\n"
      "  add_test(${exe}_NOT_BUILT ${exe}_NOT_BUILT)\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
    return()
  endif()
  gtest_discover_tests(${exe}
    PROPERTIES ${props}
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# Paths a test program needs (the source tree, the build's programs), as NAME VALUE pairs: each
# NAME becomes a macro giving its path as a C string. The paths themselves stand in one source
# file generated for the program, so that its other objects are the same in every clone of the
# project and a compiler cache serves them to a fresh clone.
function(celvane_test_paths target)
  get_target_property(entries ${target} CELVANE_TEST_PATHS)
  if(NOT entries)
    # Written once the whole project is read: other folders add paths to a program too.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL celvane_write_test_paths ${target} \"${CMAKE_CURRENT_BINARY_DIR}\")")
    target_compile_options(${target} PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/support/test_paths.h)
  endif()
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs name value)
    set_property(TARGET ${target} APPEND PROPERTY CELVANE_TEST_PATHS "        { \"${name}\", \"${value}\" },")
    target_compile_definitions(${target} PRIVATE "${name}=CelvaneTestPath(\"${name}\")")
  endwhile()
endfunction()

function(celvane_write_test_paths target folder)
  get_target_property(entries ${target} CELVANE_TEST_PATHS)
  string(JOIN "\n" rows ${entries})
  set(out ${folder}/${target}_test_paths.cpp)
  file(GENERATE OUTPUT ${out} CONTENT "// Made by the build: where this test program finds its files.
#include <cstring>

const char* CelvaneTestPath(const char* name)
{
    static const struct {
        const char* name;
        const char* path;
    } kPaths[] = {
${rows}
    };
    for (const auto& entry : kPaths) {
        if (std::strcmp(entry.name, name) == 0)
            return entry.path;
    }
    return \"\";
}
")
  target_sources(${target} PRIVATE ${out})
endfunction()
