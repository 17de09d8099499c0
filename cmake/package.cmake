# The Debian package of what cmake/install.cmake installs, made by `cpack -G DEB` (see
# scripts/package). Its dependencies are computed from the shared libraries the programs use.
set(KORVANE_PACKAGE_MAINTAINER "Korvane developers" CACHE STRING
  "The Maintainer field of the Debian package: a name and, in angle brackets, an address")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VERSION ${KORVANE_FILE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write, keep and send HTTP requests by hand")
set(CPACK_PACKAGE_DESCRIPTION [=[
Korvane is a small, fast desktop tool for writing, keeping and sending HTTP
requests. Every request is a plain-text .rest file in an ordinary project
folder, so requests live next to the code and go into version control like any
other file. The window shows the folder as a tree, the selected request in an
editor and the answer below it.

Environments fill in variables from JSON files in the project; .http files hold
several requests that may take values from earlier answers. korvane-send sends
the same files from a terminal or a script, and korvane-echo answers requests
on 127.0.0.1 for trying things offline.]=])
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KORVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window draws its SVG icons and shows pictures in answers through Qt's image plugins (SVG,
# WebP), which no program links against.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-image-formats-plugins")

include(CPack)
