# A flood of hook signals against the real pet in a terminal. Needs dbus-daemon and tmux.
add_executable(signal_flood ${CMAKE_CURRENT_LIST_DIR}/signal_flood.cpp)
target_link_libraries(signal_flood PRIVATE pimsel_platform_api PkgConfig::GLIB)
add_test(NAME pet_flood
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/pet_flood_test.py
                 $<TARGET_FILE:pimsel> $<TARGET_FILE:signal_flood>
                 $<$<BOOL:${PIMSEL_SANITIZE}>:--sanitized>)
set_tests_properties(pet_flood PROPERTIES LABELS "e2e;flood" TIMEOUT 120)
