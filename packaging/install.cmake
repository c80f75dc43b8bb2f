# Runs at install time, when the real prefix is known (cmake --install --prefix, or /usr in a
# package): the entries name the installed program by its absolute path.
set(pimsel_program "${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_BINDIR@/pimsel")
if(pimsel_program MATCHES "[\"'\\\\$`\n\t ]")
  message(FATAL_ERROR "pimsel: the install prefix holds a character the entries cannot quote: "
                      "${CMAKE_INSTALL_PREFIX}")
endif()
# The session reads autostart entries from /etc/xdg; any other prefix keeps its own etc/xdg.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(pimsel_autostart_dir "/etc/xdg/autostart")
else()
  set(pimsel_autostart_dir "${CMAKE_INSTALL_PREFIX}/etc/xdg/autostart")
endif()
set(pimsel_staging "@PROJECT_BINARY_DIR@/packaging")
set(PIMSEL_PROGRAM "${pimsel_program}")
configure_file("@PROJECT_SOURCE_DIR@/packaging/pimsel.desktop.in"
               "${pimsel_staging}/applications/pimsel.desktop" @ONLY)
configure_file("@PROJECT_SOURCE_DIR@/packaging/pimsel-autostart.desktop.in"
               "${pimsel_staging}/autostart/pimsel.desktop" @ONLY)
configure_file("@PROJECT_SOURCE_DIR@/packaging/pimsel.service.in"
               "${pimsel_staging}/systemd/pimsel.service" @ONLY)
file(INSTALL "${pimsel_staging}/applications/pimsel.desktop"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_DATADIR@/applications")
file(INSTALL "${pimsel_staging}/autostart/pimsel.desktop" DESTINATION "${pimsel_autostart_dir}")
file(INSTALL "${pimsel_staging}/systemd/pimsel.service"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/user")
