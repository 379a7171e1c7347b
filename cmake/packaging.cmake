# Man pages compressed as Debian ships them, and `cpack -G DEB` for a .deb
# whose dependencies dpkg-shlibdeps reads off the built programs.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(velmir_man_pages velmir.1 velmir-host.1 velmir-lsp.1 velmir-rules.5)
set(velmir_compressed_man_pages)
foreach(page ${velmir_man_pages})
  # The section is the page's extension: man1/, man5/.
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  set(compressed ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    # -n: no name or time stamp, so the package is the same from build to build.
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${PROJECT_SOURCE_DIR}/man/${page} > ${compressed}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}
    VERBATIM)
  list(APPEND velmir_compressed_man_pages ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(velmir_man_pages ALL DEPENDS ${velmir_compressed_man_pages})
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README links to the guides by relative paths, so they keep their folder;
# the user's guide shows a screenshot that lies beside it.
install(DIRECTORY docs DESTINATION ${CMAKE_INSTALL_DOCDIR} FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
# The man pages' examples run on these.
install(FILES examples/VELMIR.INI examples/legacy.c DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# Debian looks for a package's licence in its documentation folder under this name.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmir)
set(CPACK_PACKAGE_VENDOR "the velmir developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small, fast, rule-driven source checker")
set(CPACK_PACKAGE_DESCRIPTION
  "velmir reports every place in source files where a name from a rule file occurs, with the rule's description and a suggested fix. It comes with the scanner velmir, the output filter library, the host velmir-host that checks whole folders, the language server velmir-lsp that shows the hits in an editor, and an example rule file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the velmir developers <velmir@users.noreply.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
