# The desktop shell's own pieces: the bridge scripts it injects into every
# page, and the end-to-end tests of the real window.
set(TESMORA_BRIDGE_DIR ${PROJECT_SOURCE_DIR}/src/platform/linux/bridge)
tesmora_embed(TARGET tesmora_platform_linux NAMESPACE tesmora::platform::linux_backend FUNCTION bridge_scripts
  FILES page=${TESMORA_BRIDGE_DIR}/page_bridge.js isolated=${TESMORA_BRIDGE_DIR}/isolated_bridge.js)

# The entry builds the GTK shell itself.
target_link_libraries(tesmora PRIVATE tesmora_linux_deps)
