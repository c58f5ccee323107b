# Man pages: each doc/NAME.S.scd becomes NAME.S in build/doc/ (read by `man -l` and the tests)
# and NAME.S.gz beside it, compressed as Debian ships them, which is what gets installed.
find_program(TAVO_SCDOC scdoc)
if(NOT TAVO_SCDOC)
  message(FATAL_ERROR "scdoc is missing: install the Debian package scdoc, "
                      "or configure with -DTAVO_MANPAGES=OFF")
endif()
find_program(TAVO_GZIP gzip REQUIRED)

# The date in each page's footer: SOURCE_DATE_EPOCH when the build sets it (Debian's reproducible
# builds do), otherwise the time of the last commit that changed the pages, so that the same
# sources always give the same pages.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(TAVO_PAGE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git log -1 --format=%ct -- doc
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE TAVO_PAGE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE gitResult ERROR_QUIET)
  if(NOT gitResult EQUAL 0 OR NOT TAVO_PAGE_EPOCH MATCHES "^[0-9]+$")
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt TAVO_PAGE_EPOCH "%s" UTC)
  endif()
endif()

set(TAVO_MAN_DIR ${CMAKE_BINARY_DIR}/doc)
file(GLOB TAVO_PAGE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.scd)
set(TAVO_MAN_PAGES "")
foreach(source ${TAVO_PAGE_SOURCES})
  get_filename_component(name ${source} NAME)
  string(REGEX REPLACE "\\.scd$" "" page ${name})
  string(REGEX REPLACE "^.*\\.([0-9])$" "\\1" section ${page})
  # @PROJECT_VERSION@ in a page's title line becomes the suite's version.
  configure_file(${source} ${TAVO_MAN_DIR}/${name} @ONLY)
  add_custom_command(
    OUTPUT ${TAVO_MAN_DIR}/${page} ${TAVO_MAN_DIR}/${page}.gz
    COMMAND ${CMAKE_COMMAND} -DSCDOC=${TAVO_SCDOC} -DGZIP=${TAVO_GZIP} -DEPOCH=${TAVO_PAGE_EPOCH}
            -DSOURCE=${TAVO_MAN_DIR}/${name} -DPAGE=${TAVO_MAN_DIR}/${page}
            -P ${PROJECT_SOURCE_DIR}/cmake/BuildManPage.cmake
    DEPENDS ${TAVO_MAN_DIR}/${name} ${PROJECT_SOURCE_DIR}/cmake/BuildManPage.cmake
    COMMENT "Building man page ${page}"
    VERBATIM)
  list(APPEND TAVO_MAN_PAGES ${TAVO_MAN_DIR}/${page})
  install(FILES ${TAVO_MAN_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(manpages ALL DEPENDS ${TAVO_MAN_PAGES})
