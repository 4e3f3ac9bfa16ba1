# The recorder's build pieces: the GTK sample window that the Linux backend
# tests click and type into.

add_executable(sample_form tools/sample_form/sample_form.cpp)
target_link_libraries(sample_form PRIVATE tesmora_linux_deps)

# The helper process that reads the accessibility tree for the program; it
# lies beside the program's executable.
add_executable(tesmora-atspi-helper tools/atspi-helper/main.cpp)
target_link_libraries(tesmora-atspi-helper PRIVATE tesmora_platform_linux tesmora_core tesmora_linux_deps)
add_dependencies(tesmora tesmora-atspi-helper)

# The test executables exist once cmake/Tests.cmake has run, after the parts.
function(tesmora_recorder_test_wiring)
  if(TARGET test_linux)
    add_dependencies(test_linux sample_form tesmora-atspi-helper)
    target_compile_definitions(test_linux PRIVATE SAMPLE_FORM_PATH="$<TARGET_FILE:sample_form>"
      ATSPI_HELPER_PATH="$<TARGET_FILE:tesmora-atspi-helper>")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL tesmora_recorder_test_wiring)
