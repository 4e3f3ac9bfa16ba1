# Run by `cmake --install`: writes the desktop entry with Exec naming the
# program in the prefix of this installation.
set(program "${CMAKE_INSTALL_PREFIX}/bin/tesmora")
# An argument with blanks or quoting characters is quoted, with ", `, $ and
# \ escaped inside; the entry's string value then doubles every backslash.
if(program MATCHES "[ \t\"'`$\\\\]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" program "${program}")
  set(program "\"${program}\"")
  string(REPLACE "\\" "\\\\" program "${program}")
endif()
set(TESMORA_EXEC "${program}")
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/com.tesmora.desktop.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${TESMORA_DESKTOP_ENTRY_TEMPLATE}" "${entry}" @ONLY)
