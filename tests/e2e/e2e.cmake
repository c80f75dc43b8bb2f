# The built program as a user runs it. Needs dbus-daemon and dbus-bin.
add_test(NAME pet_process
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/pet_process_test.sh $<TARGET_FILE:pimsel>)
set_tests_properties(pet_process PROPERTIES LABELS e2e TIMEOUT 60)

add_executable(hook_delivery_test ${CMAKE_CURRENT_LIST_DIR}/HookDeliveryTest.cpp)
target_link_libraries(hook_delivery_test PRIVATE pimsel_app pimsel_platform_linux GTest::gtest
                      GTest::gtest_main)
target_compile_definitions(hook_delivery_test PRIVATE PIMSEL_BINARY="$<TARGET_FILE:pimsel>")
add_dependencies(hook_delivery_test pimsel)
add_test(NAME hook_delivery
         COMMAND env XDG_STATE_HOME=${CMAKE_CURRENT_BINARY_DIR}/hook-delivery-state
                 dbus-run-session -- $<TARGET_FILE:hook_delivery_test>)
set_tests_properties(hook_delivery PROPERTIES LABELS e2e TIMEOUT 60)

add_executable(frame_dump ${CMAKE_CURRENT_LIST_DIR}/frame_dump.cpp)
target_link_libraries(frame_dump PRIVATE pimsel_clips)
add_test(NAME pet_in_terminal
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/pet_in_terminal_test.py
                 $<TARGET_FILE:pimsel> $<TARGET_FILE:frame_dump>)
set_tests_properties(pet_in_terminal PROPERTIES LABELS e2e TIMEOUT 90)

# The assistant's hook events, replayed through `pimsel --hook`, as the pet acts them out.
foreach(story approval long-commands quick-command sessions interrupt idle-prompt startup-limit)
  add_test(NAME pet_hook_story_${story}
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/pet_hook_story_test.py
                   $<TARGET_FILE:pimsel> $<TARGET_FILE:frame_dump> ${story})
  set_tests_properties(pet_hook_story_${story} PROPERTIES LABELS e2e TIMEOUT 120)
endforeach()

# Idle time from a fake GNOME idle monitor, a zone change under the running pet and a linked
# CLAUDE.md with a birthday. Also needs tzdata, libglib2.0-bin (gdbus) and python3-gi.
add_test(NAME pet_senses
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/pet_senses_test.py
                 $<TARGET_FILE:pimsel> $<TARGET_FILE:frame_dump>)
set_tests_properties(pet_senses PROPERTIES LABELS e2e TIMEOUT 120 SKIP_RETURN_CODE 77)

# One pet per session and --quit, with and without a session bus. Needs dbus-daemon.
add_test(NAME pet_single_instance
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/single_instance_test.sh $<TARGET_FILE:pimsel>)
set_tests_properties(pet_single_instance PROPERTIES LABELS e2e TIMEOUT 60)

# Without the desktop assistant, a tap brings forward the xterm the session's hooks ran in.
# Needs xvfb, openbox, xterm, xdotool, x11-utils, dbus-daemon and dbus-bin. A process at a
# "/Claude.app/" path (the assistant and sensing tests run one) would count as the desktop
# assistant, so those tests never run beside it.
add_test(NAME pet_raises_terminal
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/pet_raises_terminal_test.sh $<TARGET_FILE:pimsel>)
set_tests_properties(pet_raises_terminal PROPERTIES LABELS e2e TIMEOUT 120 SKIP_RETURN_CODE 77
                     RESOURCE_LOCK assistant_process)
