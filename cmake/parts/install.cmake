# `cmake --install <build folder> --prefix <folder>` lays out an installation:
# the program and its helper in <folder>/bin, and the marker by which the
# updater knows the folder for an installation of its own. An update package
# is a tar.gz of such a folder's contents.
install(PROGRAMS $<TARGET_FILE:tesmora> $<TARGET_FILE:tesmora-atspi-helper> DESTINATION bin)
file(WRITE ${PROJECT_BINARY_DIR}/installation "Tesmora ${PROJECT_VERSION}\n")
install(FILES ${PROJECT_BINARY_DIR}/installation DESTINATION share/tesmora)

# The desktop's registration of the program: its entry in the application
# menu (named after the application id, its window class matching), its icon
# in the hicolor theme and its AppStream metadata. The entry's Exec names the
# program in the prefix given at install time.
set(TESMORA_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/data/desktop)
configure_file(${TESMORA_DESKTOP_DIR}/com.tesmora.desktop.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/com.tesmora.desktop.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/com.tesmora.desktop.metainfo.xml DESTINATION share/metainfo)
install(FILES ${TESMORA_DESKTOP_DIR}/icons/com.tesmora.desktop.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${TESMORA_DESKTOP_DIR}/icons/com.tesmora.desktop-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME com.tesmora.desktop.png)
endforeach()
install(CODE "set(TESMORA_DESKTOP_ENTRY_TEMPLATE \"${TESMORA_DESKTOP_DIR}/com.tesmora.desktop.desktop.in\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/WriteDesktopEntry.cmake)
