# gtest_discover_tests splits a list of labels into separate properties, so a
# target whose tests carry several labels gets them from a script that ctest
# reads after the discovered tests. Call after gtest_discover_tests(<target>).
# The labels are written as a plain list, each a label of its own (an escaped
# "a\;b" would be one label named "a;b").
function(set_discovered_test_labels target)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${script}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${ARGN}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
