# Building, installing and packaging as a user or Debian would: a configure without the test
# libraries, the program's own autostart entry, and the Debian package checked by lintian.
add_test(NAME packaging.configure_without_test_libraries
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/packaging_configure_test.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(packaging.configure_without_test_libraries
                     PROPERTIES LABELS integration TIMEOUT 300)

add_test(NAME packaging.autostart
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/packaging_autostart_test.sh $<TARGET_FILE:pimsel>)
set_tests_properties(packaging.autostart
                     PROPERTIES LABELS integration TIMEOUT 60 SKIP_RETURN_CODE 77)

add_test(NAME packaging.deb
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/packaging_deb_test.sh ${PROJECT_BINARY_DIR})
# Installing stages its entries in the build folder, so it takes turns with product.install.
set_tests_properties(packaging.deb
                     PROPERTIES LABELS integration TIMEOUT 600 SKIP_RETURN_CODE 77
                                RESOURCE_LOCK pimsel_build_install)
