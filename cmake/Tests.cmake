# One test executable per folder of tests/ (tests/e2e and tests/support excepted).
# tests/support holds helpers shared by every test executable.
file(GLOB TESMORA_TEST_SUPPORT CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
add_library(tesmora_test_support STATIC ${TESMORA_TEST_SUPPORT})
target_include_directories(tesmora_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(tesmora_test_support PUBLIC tesmora_platform_testing tesmora_core GTest::gtest GTest::gmock
                      PkgConfig::TESMORA_TEST_PC)

file(GLOB TESMORA_TEST_DIRS LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*)
foreach(dir IN LISTS TESMORA_TEST_DIRS)
  if(NOT IS_DIRECTORY ${dir})
    continue()
  endif()
  get_filename_component(name ${dir} NAME)
  if(name STREQUAL "support" OR name STREQUAL "e2e")
    continue()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    continue()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE tesmora_test_support GTest::gtest_main)
  # Tests of the Linux backends (tests/linux) need the real backends.
  if(name STREQUAL "linux")
    target_link_libraries(test_${name} PRIVATE tesmora_platform_linux tesmora_linux_deps)
  endif()
  target_compile_definitions(test_${name} PRIVATE
    TESMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TESMORA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(name STREQUAL "linux")
    # The backend tests share the session's one X display and accessibility
    # bus (injected input, focus): their suites must not run side by side.
    add_test(NAME ${name} COMMAND test_${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 COST 200)
  else()
    tesmora_add_gtest_suites(test_${name} ${name} 600 1)
  endif()
endforeach()

# The layers of the core and the page: no include or import against the table
# of allowed directions (scripts/layers.txt), and the check itself refuses an
# upward include.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME layers COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check-layers.py ${PROJECT_SOURCE_DIR})
add_test(NAME layers_refuse_an_upward_include
         COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check-layers.py --self-test)

# The C++ style: every file as .clang-format makes it.
add_test(NAME format COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-format.sh)
