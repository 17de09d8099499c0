add_executable(korvane_format_tests
  ${CMAKE_CURRENT_LIST_DIR}/responseformat_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jsonlayout_test.cpp
)
target_link_libraries(korvane_format_tests PRIVATE korvane_format GTest::gtest_main)
gtest_discover_tests(korvane_format_tests)
set_target_properties(korvane_format_tests PROPERTIES AUTOMOC OFF)
