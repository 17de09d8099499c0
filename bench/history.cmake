# Listing, filtering and adding to a request history of 10,000 entries.
add_executable(history_store_bench ${CMAKE_CURRENT_LIST_DIR}/history_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/historybenchdata.cpp)
target_link_libraries(history_store_bench PRIVATE korvane_history benchmark::benchmark)

# The History pane and the comparison in the window: opening and filtering 10,000 entries,
# comparing two 10 MB answers, and the longest stall of the window's thread meanwhile.
if(KORVANE_GUI)
  add_executable(korvane_historywindow_probe ${CMAKE_CURRENT_LIST_DIR}/historywindow_probe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/historybenchdata.cpp ${CMAKE_CURRENT_LIST_DIR}/comparebenchdata.cpp)
  target_link_libraries(korvane_historywindow_probe PRIVATE korvane_window)
endif()
