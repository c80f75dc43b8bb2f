# The contact sheet written by the built program, read back from the file it leaves.
add_test(NAME contact_sheet.render
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/contact_sheet_test.sh $<TARGET_FILE:pimsel>)
set_tests_properties(contact_sheet.render PROPERTIES LABELS integration TIMEOUT 120)
