# gtest_discover_tests splits a list of labels into separate properties, so a
# target whose tests carry several labels gets them from a script that ctest
# reads after the discovered tests. Call after gtest_discover_tests(<target>).
function(set_discovered_test_labels target)
  list(JOIN ARGN "\\;" labels)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${script}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
