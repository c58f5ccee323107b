# What `make install` and the package install: the five programs, the examples, the README and
# the bash completion; the man pages install themselves in TavoManPages.cmake.
foreach(program tavo tavoedit tavodyr tavostat tavowatch)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        USE_SOURCE_PERMISSIONS)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# bash-completion loads a command's completion from the file named after the command, so the
# other three names link to the one file that completes all four.
set(TAVO_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/doc/tavo.bash-completion DESTINATION ${TAVO_COMPLETION_DIR}
        RENAME tavo)
foreach(program tavoedit tavodyr tavostat tavowatch)
  install(CODE "
    set(link \"\${CMAKE_INSTALL_PREFIX}/${TAVO_COMPLETION_DIR}/${program}\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${link}\")
    file(CREATE_LINK tavo \"\$ENV{DESTDIR}\${link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${link}\")")
endforeach()
