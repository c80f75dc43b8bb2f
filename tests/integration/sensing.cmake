# The Linux device probes against real services started by each test: a user-mode PulseAudio
# with a null sink and source, private D-Bus buses with fakes of logind, GNOME's session
# manager, KDE's power manager and PackageKit, a power-supply tree, a download folder, a
# package lock file and stand-in installer processes. The driver prints what the probes
# answer; sensing_test.py starts the services and checks it.
# Needs pulseaudio, pulseaudio-utils, pipewire-pulse (with pipewire and wireplumber),
# util-linux (unshare, setpriv), dbus-daemon, systemd (systemd-inhibit) and python3-gi; the
# sandboxed scenarios run as root, to make PID namespaces and become nobody.
add_executable(sensing_driver ${CMAKE_CURRENT_LIST_DIR}/sensing_driver.cpp)
target_link_libraries(sensing_driver PRIVATE pimsel_platform_linux pimsel_sense)

foreach(scenario sound sound_restart sandboxed_pulseaudio sandboxed_pipewire inhibitors plasma_inhibitors files installers packagekit missing_services)
  add_test(NAME sensing.${scenario}
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/sensing_test.py ${scenario}
                   $<TARGET_FILE:sensing_driver>)
  set_tests_properties(sensing.${scenario} PROPERTIES LABELS integration TIMEOUT 120
                       SKIP_RETURN_CODE 77)
endforeach()
# It runs a program at a "/Claude.app/" path, which other tests would take for the assistant.
set_tests_properties(sensing.sound PROPERTIES RESOURCE_LOCK assistant_process)
# Every process on the machine is scanned for package tools, by these tests and by every pet the
# end-to-end tests run: the stand-in installers of these two run with no other test beside them.
set_tests_properties(sensing.installers PROPERTIES RUN_SERIAL TRUE)

# The process scan between two listings of every process.
add_executable(installer_scan_driver ${CMAKE_CURRENT_LIST_DIR}/installer_scan_driver.cpp)
target_link_libraries(installer_scan_driver PRIVATE pimsel_platform_linux)
add_test(NAME sensing.installer_scan
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/installer_scan_test.py
                 $<TARGET_FILE:installer_scan_driver>)
set_tests_properties(sensing.installer_scan PROPERTIES LABELS integration TIMEOUT 60
                     RUN_SERIAL TRUE)
