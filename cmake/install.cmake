# Lays the programs out beside what they read at run time, demo/ and help/: in the build
# tree, refreshed whenever a file there changes, and on install. Installed, everything lies
# in <prefix>/lib/korvane (the window looks for demo/, help/ and updater beside its own
# executable) and <prefix>/bin holds links to the programs.
include(GNUInstallDirs)

set(KORVANE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/korvane)
file(RELATIVE_PATH KORVANE_BIN_TO_INSTALL_DIR "/${CMAKE_INSTALL_BINDIR}" "/${KORVANE_INSTALL_DIR}")

# Installs a program into the install folder and a relative link to it into bin/.
function(korvane_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${KORVANE_INSTALL_DIR})
  set(link ${CMAKE_BINARY_DIR}/install-links/${target})
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install-links)
  file(CREATE_LINK ${KORVANE_BIN_TO_INSTALL_DIR}/${target} ${link} SYMBOLIC)
  install(FILES ${link} DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

if(TARGET korvane)
  set(content_dir $<TARGET_FILE_DIR:korvane>)
  set(stamp ${CMAKE_BINARY_DIR}/korvane-content.stamp)
  file(GLOB_RECURSE KORVANE_CONTENT_FILES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/demo/* ${CMAKE_SOURCE_DIR}/help/*)
  # The old copies go first, so that files deleted from the sources vanish here too.
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${content_dir}/demo ${content_dir}/help
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/demo ${content_dir}/demo
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/help ${content_dir}/help
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${KORVANE_CONTENT_FILES}
    COMMENT "Copying demo/ and help/ beside korvane"
    VERBATIM)
  add_custom_target(korvane_content DEPENDS ${stamp})
  add_dependencies(korvane korvane_content)

  korvane_install_program(korvane)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/demo ${CMAKE_SOURCE_DIR}/help
    DESTINATION ${KORVANE_INSTALL_DIR})
endif()

if(TARGET korvane-send)
  korvane_install_program(korvane-send)
endif()
if(TARGET korvane-echo)
  korvane_install_program(korvane-echo)
endif()
