add_executable(editor_highlighter_bench
  ${CMAKE_CURRENT_LIST_DIR}/httphighlighter_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/largeresulttext.cpp)
target_link_libraries(editor_highlighter_bench PRIVATE korvane_highlighter benchmark::benchmark_main)

if(KORVANE_GUI)
  add_executable(editor_lexer_bench
    ${CMAKE_CURRENT_LIST_DIR}/highlighterlexer_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/largeresulttext.cpp)
  target_link_libraries(editor_lexer_bench PRIVATE korvane_lexer benchmark::benchmark)
endif()
