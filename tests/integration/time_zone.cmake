# The local time zone followed while the process runs: zone files replaced under it, a fake
# timedated on a stand-in system bus, /etc/localtime in a mount namespace of its own.
# Needs tzdata, dbus-daemon, libglib2.0-bin (gdbus), python3-gi and util-linux (unshare).
add_executable(time_zone_driver ${CMAKE_CURRENT_LIST_DIR}/time_zone_driver.cpp)
target_link_libraries(time_zone_driver PRIVATE pimsel_platform_linux)
add_test(NAME time_zone COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/time_zone_test.sh
                                $<TARGET_FILE:time_zone_driver>)
set_tests_properties(time_zone PROPERTIES LABELS integration TIMEOUT 60 SKIP_RETURN_CODE 77)
