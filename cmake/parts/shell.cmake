# The desktop shell's own pieces: the bridge scripts it injects into every
# page, and the end-to-end tests of the real window.
set(TESMORA_BRIDGE_DIR ${PROJECT_SOURCE_DIR}/src/platform/linux/bridge)
tesmora_embed(TARGET tesmora_platform_linux NAMESPACE tesmora::platform::linux_backend FUNCTION bridge_scripts
  FILES page=${TESMORA_BRIDGE_DIR}/page_bridge.js isolated=${TESMORA_BRIDGE_DIR}/isolated_bridge.js)

# The entry builds the GTK shell itself.
target_link_libraries(tesmora PRIVATE tesmora_linux_deps)

if(TESMORA_BUILD_TESTS)
  # The real GTK shell with scripted handlers, driven by the tests below.
  add_executable(tesmora_shell_fixture ${PROJECT_SOURCE_DIR}/tests/e2e/shell/fixture_app/main.cpp)
  target_link_libraries(tesmora_shell_fixture PRIVATE tesmora_platform_linux tesmora_core tesmora_linux_deps)

  # The helpers that drive the real window, compiled once for the tests and
  # the start-up benchmark.
  set(TESMORA_E2E_HELPERS process webdriver page_driver desktop_session x11_windows)
  list(TRANSFORM TESMORA_E2E_HELPERS PREPEND ${PROJECT_SOURCE_DIR}/tests/e2e/shell/)
  list(TRANSFORM TESMORA_E2E_HELPERS APPEND .cpp)
  # These see Xlib's headers, whose macros (Status, Bool) would reach their neighbours.
  set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/e2e/shell/x11_windows.cpp
                              ${PROJECT_SOURCE_DIR}/tests/e2e/shell/gtk_dialog_driver.cpp
                              PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  add_library(tesmora_e2e_shell_support STATIC ${TESMORA_E2E_HELPERS})
  target_link_libraries(tesmora_e2e_shell_support PUBLIC tesmora_test_support tesmora_linux_deps)
  target_compile_definitions(tesmora_e2e_shell_support PRIVATE TESMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

  # The real window driven through WebKitWebDriver; each test starts its own
  # Xvfb and session bus.
  file(GLOB TESMORA_E2E_SHELL_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/e2e/shell/*.cpp)
  list(REMOVE_ITEM TESMORA_E2E_SHELL_SOURCES ${TESMORA_E2E_HELPERS})
  add_executable(test_e2e_shell ${TESMORA_E2E_SHELL_SOURCES})
  target_link_libraries(test_e2e_shell PRIVATE tesmora_e2e_shell_support GTest::gtest_main)
  target_compile_definitions(test_e2e_shell PRIVATE
    TESMORA_PATH="$<TARGET_FILE:tesmora>"
    TESMORA_SHELL_FIXTURE_PATH="$<TARGET_FILE:tesmora_shell_fixture>"
    TESMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TESMORA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_dependencies(test_e2e_shell tesmora tesmora_shell_fixture)
  # Each test starts its own X server and bus, so the suites run side by side.
  tesmora_add_gtest_suites(test_e2e_shell e2e_shell 900 100)
endif()

if(TESMORA_BUILD_TESTS AND TESMORA_BUILD_BENCH)
  # Start-up as the user sees it, on the helpers of the real-window tests;
  # run it against a Release program: tesmora_startup_bench <tesmora> [runs].
  add_executable(tesmora_startup_bench ${PROJECT_SOURCE_DIR}/bench/startup/startup_bench.cpp)
  target_link_libraries(tesmora_startup_bench PRIVATE tesmora_e2e_shell_support)
  target_compile_definitions(tesmora_startup_bench PRIVATE TESMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

  # The guide editor in the real window, as the user sees it:
  # tesmora_typing_bench <tesmora> [letters per field] (typing into it) and
  # tesmora_open_bench <tesmora> <folder of recorded PNGs> [runs] (opening a
  # long recorded guide).
  set(TESMORA_TYPING_HELPERS ${TESMORA_E2E_HELPERS})
  foreach(helper gtk_dialog_driver guide_seed seeded_page page_ui)
    list(APPEND TESMORA_TYPING_HELPERS ${PROJECT_SOURCE_DIR}/tests/e2e/shell/${helper}.cpp)
  endforeach()
  foreach(bench typing open)
    add_executable(tesmora_${bench}_bench ${PROJECT_SOURCE_DIR}/bench/editor/${bench}_bench.cpp ${TESMORA_TYPING_HELPERS})
    target_include_directories(tesmora_${bench}_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(tesmora_${bench}_bench PRIVATE tesmora_test_support tesmora_linux_deps GTest::gtest)
    target_compile_definitions(tesmora_${bench}_bench PRIVATE TESMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  endforeach()
endif()
