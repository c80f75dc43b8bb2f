# The whole pet under faults: a session bus that dies and comes back, an accessibility bus
# that vanishes or stops answering, a read-only log folder, hostile files where the limits and birthday
# readers look, an X server killed or stopped under the terminal pet, a memory folder of
# large notes, buses that accept and never answer, SIGHUP and SIGQUIT, TERM=dumb, a lost
# inotify queue and a flood of agents signals. One test per scenario; each prints one line. Needs tmux, dbus-daemon,
# util-linux (setpriv, to drop root for the read-only folder) and python3-gi (the stand-in
# accessibility bus). Exit status 77 means the scenario cannot run here.
foreach(scenario session-bus a11y-bus a11y-bus-stopped read-only-log files-fifo files-device files-huge
        files-junk x-killed x-stopped memory-notes hung-session-bus hung-system-bus sighup
        sigquit term-dumb downloads-overflow agents-flood)
  add_test(NAME pet_fault_${scenario}
           COMMAND ${CMAKE_COMMAND} -E env PIMSEL_SIGNAL_FLOOD=$<TARGET_FILE:signal_flood>
                   /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/pet_faults_test.py
                   $<TARGET_FILE:pimsel> $<TARGET_FILE:frame_dump> ${scenario})
  set_tests_properties(pet_fault_${scenario} PROPERTIES LABELS e2e TIMEOUT 60
                       SKIP_RETURN_CODE 77)
endforeach()
# Losing the bus is only noticed on a 15-second retry, and its return on the next one.
set_tests_properties(pet_fault_session-bus PROPERTIES TIMEOUT 120)
set_tests_properties(pet_fault_agents-flood PROPERTIES TIMEOUT 180)
# The killed X server is noticed at the pet's next idle question, which a loaded machine asks late.
set_tests_properties(pet_fault_x-killed PROPERTIES TIMEOUT 120)
