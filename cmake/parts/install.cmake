# `cmake --install <build folder> --prefix <folder>` lays out an installation:
# the program and its helper in <folder>/bin, and the marker by which the
# updater knows the folder for an installation of its own. An update package
# is a tar.gz of such a folder's contents.
install(PROGRAMS $<TARGET_FILE:tesmora> $<TARGET_FILE:tesmora-atspi-helper> DESTINATION bin)
file(WRITE ${PROJECT_BINARY_DIR}/installation "Tesmora ${PROJECT_VERSION}\n")
install(FILES ${PROJECT_BINARY_DIR}/installation DESTINATION share/tesmora)
