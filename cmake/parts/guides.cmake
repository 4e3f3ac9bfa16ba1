# End-to-end tests of the guide and step commands through tesmora-cmd.
if(TESMORA_BUILD_TESTS)
  file(GLOB TESMORA_E2E_GUIDES_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/e2e/guides/*.cpp)
  if(TESMORA_E2E_GUIDES_SOURCES)
    add_executable(test_e2e_guides ${TESMORA_E2E_GUIDES_SOURCES})
    # Its files name their own helpers alike (the team folder's and the
    # guides' write_file among them), so each is compiled on its own.
    set_target_properties(test_e2e_guides PROPERTIES UNITY_BUILD OFF)
    # X11 and XTest for the recording on a desktop of the test's own.
    target_link_libraries(test_e2e_guides PRIVATE tesmora_test_support tesmora_linux_deps GTest::gtest_main)
    # tesmora-cmd is defined by a later part; both references resolve at generation.
    target_compile_definitions(test_e2e_guides PRIVATE TESMORA_CMD_PATH="$<TARGET_FILE:tesmora-cmd>")
    add_dependencies(test_e2e_guides tesmora-cmd)
    # Each suite its own test: they share nothing (each its own folders, a
    # recording its own X server), so they run side by side.
    tesmora_add_gtest_suites(test_e2e_guides e2e_guides 600 50)
  endif()
endif()
