# The window and terminal surfaces, driven through a small program under Xvfb and in tmux.
# A script exits with 77 (skipped) when a tool it needs is not installed.
add_executable(surface_driver ${CMAKE_CURRENT_LIST_DIR}/surface_driver.cpp)
target_link_libraries(surface_driver PRIVATE pimsel_platform_linux)
# The desktop and a panel around the window under test.
add_executable(desk_window ${CMAKE_CURRENT_LIST_DIR}/desk_window.cpp)
target_link_libraries(desk_window PRIVATE PkgConfig::X11)

add_test(NAME surfaces.window
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/surface_window_test.sh
                 $<TARGET_FILE:surface_driver> $<TARGET_FILE:desk_window>)
add_test(NAME surfaces.terminal
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/surface_terminal_test.sh
                 $<TARGET_FILE:surface_driver>)
set_tests_properties(surfaces.window surfaces.terminal PROPERTIES LABELS integration TIMEOUT 120
                     SKIP_RETURN_CODE 77)

# The idle monitor's own connection while its X server is stopped, killed and started again.
add_executable(x11_idle_driver ${CMAKE_CURRENT_LIST_DIR}/x11_idle_driver.cpp)
target_link_libraries(x11_idle_driver PRIVATE pimsel_platform_linux)
add_test(NAME surfaces.x11_idle
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/x11_idle_test.sh $<TARGET_FILE:x11_idle_driver>)
set_tests_properties(surfaces.x11_idle PROPERTIES LABELS integration TIMEOUT 60
                     SKIP_RETURN_CODE 77)
