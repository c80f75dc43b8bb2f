# Runs at install time, when the real prefix is known (cmake --install --prefix, or /usr in a
# package): the entries name the installed program by its absolute path.
set(pimsel_program "${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_BINDIR@/pimsel")
if(pimsel_program MATCHES "[\"'\\\\$`\n\t ]")
  message(FATAL_ERROR "pimsel: the install prefix holds a character the entries cannot quote: "
                      "${CMAKE_INSTALL_PREFIX}")
endif()
# The session reads system-wide autostart entries from /etc/xdg alone, so only the prefix /usr
# gets one; other installs turn it on per user with `pimsel --autostart on`.
set(pimsel_autostart_dir "")
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(pimsel_autostart_dir "/etc/xdg/autostart")
endif()
# The user manager reads units from /usr/lib, /usr/local/lib and every data folder
# (~/.local/share and $XDG_DATA_DIRS), so any other prefix puts the unit under share/.
if(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?$")
  set(pimsel_unit_dir "${CMAKE_INSTALL_PREFIX}/lib/systemd/user")
else()
  set(pimsel_unit_dir "${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_DATADIR@/systemd/user")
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
if(pimsel_autostart_dir)
  file(INSTALL "${pimsel_staging}/autostart/pimsel.desktop" DESTINATION "${pimsel_autostart_dir}")
endif()
file(INSTALL "${pimsel_staging}/systemd/pimsel.service" DESTINATION "${pimsel_unit_dir}")
