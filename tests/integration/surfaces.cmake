# The window and terminal surfaces, driven through a small program under Xvfb and in tmux.
# A script exits with 77 (skipped) when a tool it needs is not installed.
add_executable(surface_driver ${CMAKE_CURRENT_LIST_DIR}/surface_driver.cpp)
target_link_libraries(surface_driver PRIVATE pimsel_platform_linux)

foreach(kind window terminal)
  add_test(NAME surfaces.${kind}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/surface_${kind}_test.sh
                   $<TARGET_FILE:surface_driver>)
  set_tests_properties(surfaces.${kind} PROPERTIES LABELS integration TIMEOUT 120
                       SKIP_RETURN_CODE 77)
endforeach()
