# The headless browser client: libc and nlohmann only, so every user of the
# browser (template conversion, PDF export) gets it without the desktop
# libraries. Its sources are globbed into tesmora_platform_linux as well;
# they are taken out there and linked in as this library instead.
set(TESMORA_CHROMIUM_SOURCES
  ${PROJECT_SOURCE_DIR}/src/platform/linux/chromium_devtools.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/linux/chromium_process.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/linux/devtools_connection.cpp)
add_library(tesmora_chromium STATIC ${TESMORA_CHROMIUM_SOURCES})
target_include_directories(tesmora_chromium PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(tesmora_chromium PUBLIC nlohmann_json::nlohmann_json Threads::Threads)

get_target_property(tesmora_linux_sources tesmora_platform_linux SOURCES)
list(REMOVE_ITEM tesmora_linux_sources ${TESMORA_CHROMIUM_SOURCES})
set_property(TARGET tesmora_platform_linux PROPERTY SOURCES ${tesmora_linux_sources})
target_link_libraries(tesmora_platform_linux PUBLIC tesmora_chromium)

# The built-in page template image and the PDF renderer for PDF templates,
# carried inside the program.
tesmora_embed(TARGET tesmora_core NAMESPACE tesmora::db::embedded FUNCTION default_template_files
  FILES Tesmora.png=${PROJECT_SOURCE_DIR}/data/branding/Tesmora.png)
tesmora_embed(TARGET tesmora_core NAMESPACE tesmora::commands::embedded FUNCTION pdfjs_files
  FILES pdf.min.mjs=${PROJECT_SOURCE_DIR}/third_party/pdfjs/pdf.min.mjs
        pdf.worker.min.mjs=${PROJECT_SOURCE_DIR}/third_party/pdfjs/pdf.worker.min.mjs)
