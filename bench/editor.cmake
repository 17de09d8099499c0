# The highlighter over a large result text, its lexer styling one screen of it, the editor
# component folding texts of many lines, and typing into the find bar over a 100 MB answer.
if(KORVANE_GUI)
  add_executable(editor_highlighter_bench
    ${CMAKE_CURRENT_LIST_DIR}/requesthighlighter_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/largeresulttext.cpp)
  target_link_libraries(editor_highlighter_bench PRIVATE korvane_editor benchmark::benchmark_main)

  add_executable(editor_lexer_bench
    ${CMAKE_CURRENT_LIST_DIR}/highlighterlexer_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/largeresulttext.cpp)
  target_link_libraries(editor_lexer_bench PRIVATE korvane_editor benchmark::benchmark)

  add_executable(editor_findbar_bench
    ${CMAKE_CURRENT_LIST_DIR}/findbar_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/largeresulttext.cpp)
  target_link_libraries(editor_findbar_bench PRIVATE korvane_editor)
endif()
