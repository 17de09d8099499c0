# Response body formatting: the lenient JSON reader and the fixed layout. Plain C++.
add_library(korvane_format STATIC
  ${CMAKE_CURRENT_LIST_DIR}/hugepages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jsonlayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jsonmembernames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jsonnumber.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jsonstring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layouttext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/responseformat.cpp
)
set_target_properties(korvane_format PROPERTIES AUTOMOC OFF)
