# The page: ui/ is built with its own `npm run build` into the build folder
# and embedded into the core, each file Brotli-compressed. Until ui/ exists,
# the small fixture page of the end-to-end tests stands in for it.
set(TESMORA_UI_DIR ${PROJECT_SOURCE_DIR}/ui)

if(EXISTS ${TESMORA_UI_DIR}/package.json)
  find_program(TESMORA_NPM npm REQUIRED)
  set(TESMORA_PAGE_DIR ${PROJECT_BINARY_DIR}/ui/dist)
  set(page_stamp ${PROJECT_BINARY_DIR}/ui/build.stamp)
  file(GLOB_RECURSE page_inputs CONFIGURE_DEPENDS
    ${TESMORA_UI_DIR}/src/* ${TESMORA_UI_DIR}/public/*)
  file(GLOB page_config CONFIGURE_DEPENDS
    ${TESMORA_UI_DIR}/*.json ${TESMORA_UI_DIR}/*.html ${TESMORA_UI_DIR}/*.ts
    ${TESMORA_UI_DIR}/*.js ${TESMORA_UI_DIR}/*.mjs ${TESMORA_UI_DIR}/*.cjs)
  # The arguments after "--" go to the last command of the build script (vite build).
  add_custom_command(
    OUTPUT ${page_stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${TESMORA_PAGE_DIR}
    COMMAND ${TESMORA_NPM} run build -- --outDir ${TESMORA_PAGE_DIR} --emptyOutDir
    COMMAND ${CMAKE_COMMAND} -E touch ${page_stamp}
    WORKING_DIRECTORY ${TESMORA_UI_DIR}
    DEPENDS ${page_inputs} ${page_config}
    COMMENT "Building the page"
    VERBATIM)
  set(page_depends ${page_stamp})
else()
  set(TESMORA_PAGE_DIR ${PROJECT_SOURCE_DIR}/tests/e2e/fixture-page)
  file(GLOB_RECURSE page_depends CONFIGURE_DEPENDS ${TESMORA_PAGE_DIR}/*)
endif()

tesmora_embed(TARGET tesmora_core NAMESPACE tesmora::platform FUNCTION page_files BROTLI
  DIRS /=${TESMORA_PAGE_DIR}
  DEPENDS ${page_depends})
