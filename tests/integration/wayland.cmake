# The Wayland layer surface and idle source under a headless sway, run as an unprivileged user.
# Built only when the program has its Wayland surface; a script exits with 77 (skipped) when
# sway, grim or setpriv is missing or sway cannot start here.
if(NOT COMMAND pimsel_wayland_code)
  return()
endif()
# A virtual pointer gives the headless seat, which has no input devices, a pointer.
pimsel_wayland_code(wayland_pointer_code ${CMAKE_CURRENT_BINARY_DIR}/wayland-test-protocols
                    ${CMAKE_CURRENT_LIST_DIR}/wayland/wlr-virtual-pointer-unstable-v1.xml)
add_executable(wayland_pointer ${CMAKE_CURRENT_LIST_DIR}/wayland/wayland_pointer.cpp
                               ${wayland_pointer_code})
target_include_directories(wayland_pointer PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/wayland-test-protocols)
target_link_libraries(wayland_pointer PRIVATE PkgConfig::WAYLAND_CLIENT)

add_test(NAME surfaces.wayland
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/surface_wayland_test.sh
                 $<TARGET_FILE:surface_driver> $<TARGET_FILE:wayland_pointer>
                 $<TARGET_FILE:pimsel>)
set_tests_properties(surfaces.wayland PROPERTIES LABELS integration TIMEOUT 120
                     SKIP_RETURN_CODE 77)

add_test(NAME surfaces.wayland_idle
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/wayland_idle_test.sh
                 $<TARGET_FILE:idle_driver> $<TARGET_FILE:wayland_pointer>)
set_tests_properties(surfaces.wayland_idle PROPERTIES LABELS integration TIMEOUT 90
                     SKIP_RETURN_CODE 77)
