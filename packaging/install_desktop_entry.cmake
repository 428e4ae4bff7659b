# Runs at install time: the desktop entry names the program by its installed
# path, which only the install prefix in effect then decides (cpack installs
# under its own prefix).
if(IS_ABSOLUTE "${LUMOTH_BINDIR}")
  set(program "${LUMOTH_BINDIR}/lumoth")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${LUMOTH_BINDIR}/lumoth")
endif()
# Exec quoting: a path with anything beyond plain characters goes in double
# quotes with \ " ` $ escaped, and then every \ doubled for the key file.
if(program MATCHES "^[A-Za-z0-9_./+,@-]+$")
  set(exec "${program}")
else()
  set(exec "${program}")
  string(REPLACE "%" "%%" exec "${exec}")
  string(REPLACE "\\" "\\\\\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\\\"" exec "${exec}")
  string(REPLACE "`" "\\\\`" exec "${exec}")
  string(REPLACE "$" "\\\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
set(LUMOTH_EXEC "${exec}")
configure_file("${LUMOTH_DESKTOP_TEMPLATE}" "${LUMOTH_DESKTOP_OUT}" @ONLY)
if(IS_ABSOLUTE "${LUMOTH_DATADIR}")
  set(datadir "${LUMOTH_DATADIR}")
else()
  set(datadir "${CMAKE_INSTALL_PREFIX}/${LUMOTH_DATADIR}")
endif()
file(INSTALL "${LUMOTH_DESKTOP_OUT}" DESTINATION "${datadir}/applications")
