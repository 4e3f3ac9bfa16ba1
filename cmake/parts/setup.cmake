# The set-up scripts themselves: on a machine whose Node is too old for the
# page, scripts/setup-ui.sh installs the project's own and the page builds.
if(TESMORA_BUILD_TESTS)
  add_test(NAME setup_old_node COMMAND bash ${PROJECT_SOURCE_DIR}/tests/setup/old_node_test.sh)
  set_tests_properties(setup_old_node PROPERTIES TIMEOUT 900 COST 150)
endif()
