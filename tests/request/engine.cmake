# Tests of the request engine and korvane-send; they talk only to loopback servers they start.
add_executable(korvane_engine_tests
  ${CMAKE_CURRENT_LIST_DIR}/cancel_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exchangerequest_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exchangeresponse_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/failure_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/korvanesend_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/redirect_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/requesttext_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tls_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker_test.cpp
)
target_link_libraries(korvane_engine_tests PRIVATE korvane_request korvane_testserver GTest::gtest_main)
target_compile_definitions(korvane_engine_tests PRIVATE KORVANE_SEND_PATH="$<TARGET_FILE:korvane-send>")
add_dependencies(korvane_engine_tests korvane-send)
gtest_discover_tests(korvane_engine_tests TEST_PREFIX "engine." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 60)

if(KORVANE_GUI)
  add_executable(korvane_requestthread_tests ${CMAKE_CURRENT_LIST_DIR}/requestthread_test.cpp)
  target_link_libraries(korvane_requestthread_tests PRIVATE korvane_requestthread korvane_testserver GTest::gtest)
  gtest_discover_tests(korvane_requestthread_tests TEST_PREFIX "engine." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 60)
endif()
