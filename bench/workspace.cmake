# Reading a project tree against the find command on the same folder; run
# bench/tree_vs_find.sh, which makes the project folder.
add_executable(workspace_scan_bench
  ${CMAKE_CURRENT_LIST_DIR}/folderscan_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/treebench.h)
target_link_libraries(workspace_scan_bench PRIVATE korvane_workspace benchmark::benchmark)

if(KORVANE_GUI)
  add_executable(workspace_tree_bench
    ${CMAKE_CURRENT_LIST_DIR}/reloadtree_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/treebench.h)
  target_link_libraries(workspace_tree_bench PRIVATE korvane_window benchmark::benchmark)
endif()
