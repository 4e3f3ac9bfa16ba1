# tesmora-cmd, the headless command driver, and the end-to-end tests that run it.
if(TESMORA_BUILD_TESTS)
  file(GLOB TESMORA_CMD_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/tesmora-cmd/*.cpp)
  add_executable(tesmora-cmd ${TESMORA_CMD_SOURCES})
  target_link_libraries(tesmora-cmd PRIVATE tesmora_platform_testing tesmora_platform_linux tesmora_core)
  # --desktop reads the tree through the helper beside it, as the program does.
  add_dependencies(tesmora-cmd tesmora-atspi-helper)

  file(GLOB TESMORA_E2E_CORE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/e2e/core/*.cpp)
  if(TESMORA_E2E_CORE_SOURCES)
    add_executable(test_e2e_core ${TESMORA_E2E_CORE_SOURCES})
    target_link_libraries(test_e2e_core PRIVATE tesmora_test_support GTest::gtest_main)
    target_compile_definitions(test_e2e_core PRIVATE
      TESMORA_CMD_PATH="$<TARGET_FILE:tesmora-cmd>"
      TESMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TESMORA_BINARY_DIR="${PROJECT_BINARY_DIR}")
    add_dependencies(test_e2e_core tesmora-cmd)
    tesmora_add_gtest_suites(test_e2e_core e2e_core 600 50)
  endif()
endif()
