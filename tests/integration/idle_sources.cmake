# The user's idle time from the desktop's own monitors, in their order: a fake GNOME idle
# monitor and a fake screen saver on a private session bus, a stand-in X11 counter, and the
# fake logind's IdleHint on a stand-in system bus.
# Needs dbus-daemon, libglib2.0-bin (gdbus) and python3-gi.
add_executable(idle_driver ${CMAKE_CURRENT_LIST_DIR}/idle_driver.cpp)
target_link_libraries(idle_driver PRIVATE pimsel_platform_linux)
add_test(NAME idle_sources COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/idle_sources_test.sh
                                   $<TARGET_FILE:idle_driver>)
set_tests_properties(idle_sources PROPERTIES LABELS integration TIMEOUT 90)
