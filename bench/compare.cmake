# Comparing two 10 MB answers: JSON with scattered changes, laid out first, and texts with
# nothing or only a few words in common.
add_executable(korvane_compare_bench ${CMAKE_CURRENT_LIST_DIR}/compare_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comparebenchdata.cpp)
target_link_libraries(korvane_compare_bench PRIVATE korvane_compare benchmark::benchmark)
