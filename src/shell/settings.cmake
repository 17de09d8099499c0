# Settings store, demo project copy and the other plain parts of the window. Plain C++.
add_library(korvane_settings STATIC
  ${CMAKE_CURRENT_LIST_DIR}/demoproject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detachedprocess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/foldertree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inifile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/textcase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/userfolders.cpp
)
set_target_properties(korvane_settings PROPERTIES AUTOMOC OFF)
target_link_libraries(korvane_settings PUBLIC korvane_asciitext)
