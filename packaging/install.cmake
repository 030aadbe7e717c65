# Install rules and the Debian package. The programs go to bin/, the commands the door runs
# (COPY, PKZIP, the protocol scripts) to libexec/tolvanes/, which the door finds relative to its
# own folder; the sample display files to share/tolvanes/, the documents and the copyright to
# share/doc/tolvanes/ (sample drop files in its examples/), the manual pages, compressed, to
# share/man/man1/.

set(TOLVANES_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tolvanes)

install(TARGETS tolvanes kestrun RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tolvanes-ads)
    install(TARGETS tolvanes-ads RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

file(GLOB protocol_scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/dos/*.BAT)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/dos/COPY ${CMAKE_SOURCE_DIR}/dos/PKZIP ${protocol_scripts}
        DESTINATION ${TOLVANES_COMMAND_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/dos/WELCOME ${CMAKE_SOURCE_DIR}/dos/WELCOMEG
              ${CMAKE_SOURCE_DIR}/dos/NEWSLTR
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tolvanes)

# Manual pages and the changelog are installed compressed, as Debian has them (-n: no name or
# time stamp in the archive, so that the package builds the same twice).
find_program(GZIP gzip REQUIRED)
file(GLOB manual_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/man/*.1)
set(compressed_pages)
foreach(page ${manual_pages})
    get_filename_component(name ${page} NAME)
    set(out ${CMAKE_BINARY_DIR}/man/${name}.gz)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${GZIP} -9nc ${page} > ${out}
        DEPENDS ${page} VERBATIM)
    list(APPEND compressed_pages ${out})
endforeach()
set(changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/packaging/changelog > ${changelog}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
# Kestrun's screens send the sysop to KESTRUN.DOC: the installer's guide as plain text, beside
# kestrun in the build tree and among the installed documents.
set(kestrun_doc ${CMAKE_BINARY_DIR}/KESTRUN.DOC)
add_custom_command(OUTPUT ${kestrun_doc}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_SOURCE_DIR}/docs/KESTRUN.md -DOUTPUT=${kestrun_doc}
            -P ${CMAKE_SOURCE_DIR}/cmake/plain_text_doc.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/KESTRUN.md ${CMAKE_SOURCE_DIR}/cmake/plain_text_doc.cmake
    VERBATIM)
add_custom_target(compressed_docs ALL DEPENDS ${compressed_pages} ${changelog})
add_custom_target(kestrun_doc DEPENDS ${kestrun_doc})
add_dependencies(kestrun kestrun_doc)
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

file(GLOB documents CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${documents} ${CMAKE_SOURCE_DIR}/packaging/copyright
              ${changelog} ${kestrun_doc}
        DESTINATION ${TOLVANES_DOC_DIR})
# One drop file of each kind as a board wrote it, for trying the door by hand.
set(board_samples DOOR.SYS DOOR32.SYS DORINFO1.DEF CALLINFO.BBS PCBOARD.SYS CHAIN.TXT
                  DOORFILE.SR SFDOORS.DAT TRIBBS.SYS EXITINFO.BBS)
list(TRANSFORM board_samples PREPEND ${CMAKE_SOURCE_DIR}/tests/fixtures/boards/synchronet/)
install(FILES ${board_samples} DESTINATION ${TOLVANES_DOC_DIR}/examples)

# cpack -G DEB in the build tree (configure with -DCMAKE_INSTALL_PREFIX=/usr).
set(CPACK_PACKAGE_NAME tolvanes)
set(CPACK_PACKAGE_VENDOR "The Tolvane's developers")
set(CPACK_PACKAGE_CONTACT "The Tolvane's developers <tolvanes@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "classified-advertising door for bulletin-board systems")
# The package's long description; its lines stay under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Tolvane's is a door program for BBS software: a board hands it a connected
caller on a serial line, a telnet socket or standard input and output,
together with a drop file (PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, DORINFOx.DEF
or DOOR32.SYS). The caller can post classified ads, read them and download
the whole ad database as a ZIP archive by Xmodem, Ymodem or Zmodem; the
sysop sees the visit on the local terminal and can chat or shell out.
Kestrun, its installer, writes a node's configuration and start-up files;
tolvanes-ads lists, deletes, expires and strips ads from the sysop's shell,
puts them on a web page and an Atom feed and shares them with other boards.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link against, found by dpkg-shlibdeps, and the programs the door
# runs: sh, cp and tr for COPY and PKZIP, zip and unzip, lrzsz's sz, sx and sb.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "lrzsz, zip, unzip")
include(CPack)
