# `make deb`: a Debian package of what `make install` installs, made by CPack.
# The Maintainer is whoever builds the packages, never an address of our own making: MAINTAINER
# (make deb MAINTAINER="Name <address>"), else DEBFULLNAME and DEBEMAIL as Debian's own tools
# take them, else the name and address of git's user.name and user.email in this checkout, else
# the builder's login at this machine's full host name.
set(TAVO_PACKAGE_MAINTAINER "" CACHE STRING
    "Maintainer field of the Debian packages (empty: DEBFULLNAME and DEBEMAIL, or git's user)")
if(TAVO_PACKAGE_MAINTAINER STREQUAL "TAVO developers <tavo@localhost>")
  set(TAVO_PACKAGE_MAINTAINER "" CACHE STRING "" FORCE)  # earlier builds' made-up default
endif()
set(maintainer "${TAVO_PACKAGE_MAINTAINER}")
if(NOT maintainer AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  if("$ENV{DEBEMAIL}" MATCHES "<")
    set(maintainer "$ENV{DEBEMAIL}")
  elseif(NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  else()
    set(maintainer "<$ENV{DEBEMAIL}>")
  endif()
endif()
if(NOT maintainer)
  execute_process(COMMAND git config user.name WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND git config user.email WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE address OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(name AND address)
    set(maintainer "${name} <${address}>")
  endif()
endif()
if(NOT maintainer)
  execute_process(COMMAND id -un OUTPUT_VARIABLE login OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND hostname --fqdn OUTPUT_VARIABLE host OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
  set(maintainer "${login} <${login}@${host}>")
  message(STATUS "The packages' Maintainer: ${maintainer} (make deb MAINTAINER=... to change)")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavo)
set(CPACK_PACKAGE_CONTACT "${maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "artificial life in an 80 x 25 colour text terminal")
# Lines of at most 79 characters, as the package's long description wants them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Cells with 20 gene bytes live, starve, die and reproduce with mutations on\n"
       "a map of 80 x 23 terrain digits, and species emerge. Five programs: tavo,\n"
       "the simulator with its operator console and headless batch runs; tavoedit,\n"
       "a full-screen map editor; tavodyr, a dialogue that writes a cell file;\n"
       "tavostat, which plots a statistics log in a window, in the terminal, as PNG\n"
       "or as CSV; and tavowatch, which shows watched batch runs live in a browser,\n"
       "read-only.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# tavo_1.1.0_amd64.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Programs in /usr/bin that simulate evolution: science, not games (which go to /usr/games).
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SOURCE tavo)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps adds the libraries the programs link (ncurses, libpng, zlib, libchafa, the C++
# runtime). The console font is read at run time, and SDL is opened only when tavostat makes a
# window, so machines that run batch jobs need no graphics stack.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "console-setup-linux")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "parallel")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The Python module is a package of its own, python3-tavo, so that machines that only run batch
# jobs need no Python; everything else is the component CMake calls Unspecified.
if(TARGET tavo_python)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Unspecified python)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME tavo)
  set(CPACK_COMPONENT_UNSPECIFIED_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-tavo)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  # The module is built for one version of Python 3.
  math(EXPR next "${TAVO_PYTHON_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= 3.${TAVO_PYTHON_MINOR}), python3 (<< 3.${next}), python3-numpy")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "python3-pandas")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-matplotlib")
  string(CONCAT CPACK_COMPONENT_PYTHON_DESCRIPTION
         "The tavo engine as a Python module (import tavo): worlds in memory, driven\n"
         "from scripts and notebooks, their state as numpy arrays and their statistics\n"
         "as pandas DataFrames, with the same results as tavo batch for the same seed.")
endif()

# The copyright file and the changelog that every package holds (cmake/DebianDocs.cmake puts
# them in): the licence of LICENSE, and one entry for this version, dated like the man pages by
# SOURCE_DATE_EPOCH or else the last commit, so that the same sources give the same packages.
set(TAVO_DEBIAN_DIR ${CMAKE_BINARY_DIR}/debian)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "^MIT License\n\nCopyright \\(c\\) ([^\n]*)\n\n" "" terms "${licence}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" holder "${licence}")
set(holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n$" "" terms "${terms}")
string(REGEX REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REGEX REPLACE "\n" "\n " terms "${terms}")
file(WRITE ${TAVO_DEBIAN_DIR}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: tavo\n"
     "\n"
     "Files: *\n"
     "Copyright: ${holder}\n"
     "License: Expat\n"
     "\n"
     "License: Expat\n"
     " ${terms}\n")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP changed "%a, %d %b %Y %H:%M:%S +0000" UTC)
else()
  execute_process(COMMAND git log -1 --format=%cD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE changed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT changed)
    string(TIMESTAMP changed "%a, %d %b %Y %H:%M:%S +0000" UTC)
  endif()
endif()
file(WRITE ${TAVO_DEBIAN_DIR}/changelog
     "tavo (${PROJECT_VERSION}) unstable; urgency=medium\n"
     "\n"
     "  * tavo ${PROJECT_VERSION}: see /usr/share/doc/tavo/README.md.\n"
     "\n"
     " -- ${maintainer}  ${changed}\n")
set(CPACK_TAVO_COPYRIGHT ${TAVO_DEBIAN_DIR}/copyright)
set(CPACK_TAVO_CHANGELOG ${TAVO_DEBIAN_DIR}/changelog)
set(CPACK_TAVO_DOC_PACKAGES Unspecified=tavo)
if(TARGET tavo_python)
  list(APPEND CPACK_TAVO_DOC_PACKAGES python=python3-tavo)
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianDocs.cmake)

include(CPack)
