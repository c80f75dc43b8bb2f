# The assistant's window and dictation, driven against a GTK stand-in of the assistant under
# Xvfb with openbox, a session bus and the accessibility bus. The script exits with 77
# (skipped) when a tool it needs is not installed.
# Needs xvfb, openbox, x11-utils, xdotool, dbus-daemon, at-spi2-core, python3-gi and
# gir1.2-gtk-3.0.
add_executable(assistant_driver ${CMAKE_CURRENT_LIST_DIR}/assistant_driver.cpp)
target_link_libraries(assistant_driver PRIVATE pimsel_app pimsel_platform_linux)

foreach(access granted refused)
  add_test(NAME assistant.access_${access}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/assistant_test.sh ${access}
                   $<TARGET_FILE:assistant_driver>)
  set_tests_properties(assistant.access_${access} PROPERTIES LABELS integration TIMEOUT 120
                       SKIP_RETURN_CODE 77 RESOURCE_LOCK assistant_process)
endforeach()
