# The request engine: parser, URL handling, the HTTP/1.1 client over sockets and OpenSSL, and
# the worker body. Plain C++; only korvane_requestthread needs Qt.
# Text rules shared with the settings file: trimming, ASCII case, line splitting.
add_library(korvane_asciitext STATIC ${CMAKE_CURRENT_LIST_DIR}/asciitext.cpp)
set_target_properties(korvane_asciitext PROPERTIES AUTOMOC OFF)

add_library(korvane_request STATIC
  ${CMAKE_CURRENT_LIST_DIR}/bytebuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cancelsignal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hostlookup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/httpexchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/readywait.cpp
  ${CMAKE_CURRENT_LIST_DIR}/requestbytes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/requesttext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/requestworker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/responsereader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcpsocket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tlsconnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/url.cpp
)
target_link_libraries(korvane_request PUBLIC korvane_asciitext korvane_format OpenSSL::SSL OpenSSL::Crypto Threads::Threads)

if(KORVANE_GUI)
  add_library(korvane_requestthread STATIC
    ${CMAKE_CURRENT_LIST_DIR}/requestthread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/requestthread.h
  )
  target_link_libraries(korvane_requestthread PUBLIC korvane_request Qt6::Core)
endif()
