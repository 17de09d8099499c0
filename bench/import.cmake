# Reading a Postman collection of 5,000 requests into request files.
add_executable(import_postman_bench ${CMAKE_CURRENT_LIST_DIR}/import_bench.cpp)
target_link_libraries(import_postman_bench PRIVATE korvane_import benchmark::benchmark)
