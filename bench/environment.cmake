# Resolving {{variables}} in a 1 MB body.
add_executable(environment_variables_bench ${CMAKE_CURRENT_LIST_DIR}/variables_bench.cpp)
target_link_libraries(environment_variables_bench PRIVATE korvane_environment benchmark::benchmark)

# Reading 1 MB, 80,000-key and 400,000-key environment files.
add_executable(environment_files_bench ${CMAKE_CURRENT_LIST_DIR}/environments_bench.cpp)
target_link_libraries(environment_files_bench PRIVATE korvane_environment benchmark::benchmark)
