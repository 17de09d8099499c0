# Parsing a .http file of 10,000 requests and finding the request under the caret, and noting
# its placeholders.
add_executable(httpfile_parse_bench ${CMAKE_CURRENT_LIST_DIR}/httpfile_bench.cpp)
target_link_libraries(httpfile_parse_bench PRIVATE korvane_httpfile benchmark::benchmark)
# The answer view's JSONPath filter over a 100 MB answer.
add_executable(httpfile_jsonpath_bench ${CMAKE_CURRENT_LIST_DIR}/jsonpath_bench.cpp)
target_link_libraries(httpfile_jsonpath_bench PRIVATE korvane_httpfile korvane_jsonbenchdata
  benchmark::benchmark)
