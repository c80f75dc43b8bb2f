# Desktop-session events over D-Bus, against real dbus-daemons (and a fake logind) started by
# each script. The driver prints what the Linux sources deliver; the scripts check it.
# Needs dbus-daemon, dbus-bin, libglib2.0-bin and python3-gi.
add_executable(dbus_events_driver ${CMAKE_CURRENT_LIST_DIR}/dbus_events_driver.cpp)
target_link_libraries(dbus_events_driver PRIVATE pimsel_platform_linux)

foreach(script dbus_hook_signals dbus_lock_wake dbus_missing_bus dbus_accessibility)
  add_test(NAME ${script}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/${script}.sh $<TARGET_FILE:dbus_events_driver>)
  set_tests_properties(${script} PROPERTIES LABELS integration TIMEOUT 60)
endforeach()
