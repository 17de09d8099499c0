# Response body formatting: throughput, and the programs the comparison with jq runs.
add_library(korvane_jsonbenchdata STATIC ${CMAKE_CURRENT_LIST_DIR}/jsonbenchdata.cpp)

add_executable(korvane_format_bench ${CMAKE_CURRENT_LIST_DIR}/format_bench.cpp)
target_link_libraries(korvane_format_bench PRIVATE korvane_format korvane_jsonbenchdata benchmark::benchmark)

add_executable(korvane_makebenchjson ${CMAKE_CURRENT_LIST_DIR}/makebenchjson_main.cpp)
target_link_libraries(korvane_makebenchjson PRIVATE korvane_jsonbenchdata)

add_executable(korvane_formatfile ${CMAKE_CURRENT_LIST_DIR}/formatfile_main.cpp)
target_link_libraries(korvane_formatfile PRIVATE korvane_format)

