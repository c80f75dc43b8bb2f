# The tray surface (a StatusNotifierItem) against a fake panel on a private session bus, with
# the fallback window under Xvfb when it is installed.
# Needs dbus-daemon (dbus-run-session) and python3-gi; xvfb and x11-utils for the window checks.
add_executable(tray_driver ${CMAKE_CURRENT_LIST_DIR}/tray_driver.cpp)
target_link_libraries(tray_driver PRIVATE pimsel_platform_linux)

foreach(scenario panel late_watcher no_bus bus_lost)
  add_test(NAME tray.${scenario}
           COMMAND dbus-run-session -- /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tray_test.py
                   ${scenario} $<TARGET_FILE:tray_driver>)
  set_tests_properties(tray.${scenario} PROPERTIES LABELS integration TIMEOUT 60)
endforeach()

# The real pet in the panel: the fallback's reason in its log, one pet per session, and the
# menu's Quit.
add_test(NAME tray.pet_quit
         COMMAND dbus-run-session -- /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tray_test.py
                 pet_quit $<TARGET_FILE:pimsel>)
set_tests_properties(tray.pet_quit PROPERTIES LABELS integration TIMEOUT 60)
