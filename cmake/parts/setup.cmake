# The set-up scripts themselves: on a machine whose Node is too old for the
# page, scripts/setup-ui.sh installs the project's own and the page builds.
if(TESMORA_BUILD_TESTS)
  add_test(NAME setup_old_node COMMAND bash ${PROJECT_SOURCE_DIR}/tests/setup/old_node_test.sh)
  set_tests_properties(setup_old_node PROPERTIES TIMEOUT 900 COST 150)
  # The installation's layout and its registration with the desktop.
  add_test(NAME setup_install_layout COMMAND bash ${PROJECT_SOURCE_DIR}/tests/setup/install_layout_test.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(setup_install_layout PROPERTIES TIMEOUT 300)
endif()
