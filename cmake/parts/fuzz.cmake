# Fuzz targets (fuzz/*_fuzz.cpp). With TESMORA_FUZZ, in a clang build with
# full C++20 support, each links libFuzzer and the core is instrumented for
# it. Otherwise, with the tests, each gets a driver that runs its seeds and
# random mutations of them; ctest runs every one briefly.
option(TESMORA_FUZZ "Build the fuzz targets with libFuzzer (needs clang)" OFF)
file(GLOB TESMORA_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
if(TESMORA_FUZZ)
  target_compile_options(tesmora_core PRIVATE -fsanitize=fuzzer-no-link)
endif()
foreach(source IN LISTS TESMORA_FUZZ_SOURCES)
  get_filename_component(name ${source} NAME_WE)
  if(TESMORA_FUZZ)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  elseif(TESMORA_BUILD_TESTS)
    add_executable(${name} ${source} ${PROJECT_SOURCE_DIR}/fuzz/fuzz_driver.cpp)
    add_test(NAME fuzz.${name} COMMAND ${name} --runs 10000)
  else()
    continue()
  endif()
  target_link_libraries(${name} PRIVATE tesmora_core)
endforeach()
