# `make deb`: a Debian package of what `make install` installs, made by CPack.
set(TAVO_PACKAGE_MAINTAINER "TAVO developers <tavo@localhost>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavo)
set(CPACK_PACKAGE_CONTACT "${TAVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "artificial life in an 80 x 25 colour text terminal")
# Lines of at most 79 characters, as the package's long description wants them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Cells with 20 gene bytes live, starve, die and reproduce with mutations on\n"
       "a map of 80 x 23 terrain digits, and species emerge. Four programs: tavo,\n"
       "the simulator with its operator console and headless batch runs; tavoedit,\n"
       "a full-screen map editor; tavodyr, a dialogue that writes a cell file; and\n"
       "tavostat, which plots a statistics log in a window, in the terminal, as PNG\n"
       "or as CSV.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# tavo_1.1.0_amd64.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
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

include(CPack)
