# Registers every test suite of a GoogleTest executable as a CTest test of its
# own (`EXE --gtest_filter=Suite.*`), so `ctest -j` runs the suites of one
# long executable side by side. The suites are read from the built
# executable after each build, as gtest_discover_tests does for single tests;
# a suite is the smallest unit that keeps its shared set-up in one process.
# COST orders the suites of slow executables first on a fresh build, before
# ctest has timings of its own.
function(tesmora_add_gtest_suites target name timeout cost)
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/gtest_suites/${name}.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/gtest_suites/${name}_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${target}> -D NAME=${name} -D TIMEOUT=${timeout} -D COST=${cost}
            -D OUT=${list_file} -P ${PROJECT_SOURCE_DIR}/cmake/ListGTestSuites.cmake
    BYPRODUCTS ${list_file}
    VERBATIM)
  file(WRITE ${include_file}
    "if(EXISTS \"${list_file}\")\n  include(\"${list_file}\")\nelse()\n  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
