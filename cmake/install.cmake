# Lays the programs out beside what they read at run time, demo/ and help/, in the build tree,
# refreshed whenever a file there changes. Installed, the programs go to <prefix>/bin and
# demo/ and help/ to <prefix>/share/korvane, where the window finds them from its own folder
# (see ProgramDataPath); the desktop entry, the icon, the AppStream metainfo, the MIME type of
# request files and the manual pages go where the desktop and man look for them.
include(GNUInstallDirs)

set(KORVANE_DATA_DIR ${CMAKE_INSTALL_DATADIR}/korvane)

# Installs the manual page man/<name>.1 compressed, as Debian wants manual pages. Not
# VERBATIM, so that the shell sends gzip's output into the file.
function(korvane_install_manual_page name)
  set(page ${CMAKE_BINARY_DIR}/man/${name}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/man/${name}.1 > ${page}
    DEPENDS ${CMAKE_SOURCE_DIR}/man/${name}.1)
  add_custom_target(${name}_manual_page ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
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

  install(TARGETS korvane)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/demo ${CMAKE_SOURCE_DIR}/help
    DESTINATION ${KORVANE_DATA_DIR})
  install(FILES ${CMAKE_SOURCE_DIR}/desktop/korvane.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/desktop/local.korvane.Korvane.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${CMAKE_SOURCE_DIR}/desktop/korvane-mime.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME korvane.xml)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/korvane.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  korvane_install_manual_page(korvane)
endif()

if(TARGET korvane-send)
  install(TARGETS korvane-send)
  korvane_install_manual_page(korvane-send)
endif()
if(TARGET korvane-import)
  install(TARGETS korvane-import)
  korvane_install_manual_page(korvane-import)
endif()
if(TARGET korvane-echo)
  install(TARGETS korvane-echo)
endif()
