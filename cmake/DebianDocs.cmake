# Run by CPack after it has installed each package's files into its staging folder: every
# package gets usr/share/doc/PACKAGE/copyright (machine-readable, the licence in full) and
# changelog.gz (compressed as Debian's tools do, without name or time), as Debian requires of
# every binary package. Only the packages hold them; `make install` installs neither.
set(staging "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
foreach(pair IN LISTS CPACK_TAVO_DOC_PACKAGES)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 component)
  list(GET pair 1 package)
  set(root "${staging}/${component}")
  if(NOT IS_DIRECTORY "${root}")
    set(root "${staging}")  # a package of one component stages without the component's folder
  endif()
  set(doc "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${package}")
  file(MAKE_DIRECTORY "${doc}")
  file(COPY_FILE "${CPACK_TAVO_COPYRIGHT}" "${doc}/copyright")
  execute_process(COMMAND gzip -9nc "${CPACK_TAVO_CHANGELOG}" OUTPUT_FILE "${doc}/changelog.gz"
                  RESULT_VARIABLE zipped)
  if(NOT zipped EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${CPACK_TAVO_CHANGELOG}")
  endif()
  file(CHMOD "${doc}/copyright" "${doc}/changelog.gz" PERMISSIONS OWNER_READ OWNER_WRITE
       GROUP_READ WORLD_READ)
endforeach()
