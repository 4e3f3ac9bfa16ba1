# The headless browser client: libc, nlohmann and the core's own helpers
# only, so every user of the browser (template conversion, PDF export) gets
# it without the desktop libraries. Its sources are globbed into tesmora_platform_linux as well;
# they are taken out there and linked in as this library instead.
set(TESMORA_CHROMIUM_SOURCES
  ${PROJECT_SOURCE_DIR}/src/platform/linux/chromium_devtools.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/linux/chromium_process.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/linux/devtools_connection.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/linux/json_members.cpp)
add_library(tesmora_chromium STATIC ${TESMORA_CHROMIUM_SOURCES})
target_include_directories(tesmora_chromium PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tesmora_chromium PUBLIC tesmora_core nlohmann_json::nlohmann_json Threads::Threads)

get_target_property(tesmora_linux_sources tesmora_platform_linux SOURCES)
list(REMOVE_ITEM tesmora_linux_sources ${TESMORA_CHROMIUM_SOURCES})
set_property(TARGET tesmora_platform_linux PROPERTY SOURCES ${tesmora_linux_sources})
target_link_libraries(tesmora_platform_linux PUBLIC tesmora_chromium)
