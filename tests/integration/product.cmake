# The helpers the assistant's command-line tool runs (--hook, --install-hooks,
# --uninstall-hooks, --statusline), each against the built program with HOME in a scratch
# folder; the hook test listens on a private session bus with the D-Bus driver.
add_test(NAME product.hook
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/product_hook_test.sh $<TARGET_FILE:pimsel>
                 $<TARGET_FILE:dbus_events_driver>)
add_test(NAME product.settings
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/product_settings_test.sh $<TARGET_FILE:pimsel>)
add_test(NAME product.statusline
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/product_statusline_test.sh $<TARGET_FILE:pimsel>)
set_tests_properties(product.hook product.settings product.statusline
                     PROPERTIES LABELS integration TIMEOUT 60)

# Installing into a scratch prefix and removing it again.
add_test(NAME product.install
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/product_install_test.sh ${PROJECT_BINARY_DIR}
                 ${PROJECT_SOURCE_DIR})
set_tests_properties(product.install PROPERTIES LABELS integration TIMEOUT 60
                                                 RESOURCE_LOCK pimsel_build_install)
