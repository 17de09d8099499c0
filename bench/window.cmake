if(KORVANE_GUI)
  add_executable(korvane_startup_probe ${CMAKE_CURRENT_LIST_DIR}/startup_probe.cpp)
  target_link_libraries(korvane_startup_probe PRIVATE korvane_window)

  add_executable(korvane_largeresult_bench
    ${CMAKE_CURRENT_LIST_DIR}/largeresult_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/largeresulttext.cpp)
  target_link_libraries(korvane_largeresult_bench PRIVATE korvane_window benchmark::benchmark)

  add_executable(korvane_answerwindow_probe ${CMAKE_CURRENT_LIST_DIR}/answerwindow_probe.cpp)
  target_link_libraries(korvane_answerwindow_probe PRIVATE korvane_window)
  # Allocates as the window program does.
  if(TARGET korvane_largeallocations)
    target_link_libraries(korvane_answerwindow_probe PRIVATE korvane_largeallocations)
  endif()
endif()
