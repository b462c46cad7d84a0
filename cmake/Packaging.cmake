# Installation of the user's side and the Debian package.
#
# `cmake --install` lays out, below the prefix:
#   bin/quorle                                      (rule in cli/CMakeLists.txt)
#   share/man/man1/quorle.1.gz                      the manual page, gzipped as Debian does
#   share/bash-completion/completions/quorle        loaded by bash-completion on demand
# `cpack -G DEB` in the build folder packs the same tree below /usr.

include(GNUInstallDirs)

set(QUORLE_MAN_PAGE ${PROJECT_SOURCE_DIR}/docs/quorle.1)
set(QUORLE_BASH_COMPLETION ${PROJECT_SOURCE_DIR}/docs/bash-completion/quorle)

# Manual page. -n leaves name and time stamp out of the gzip header, so the
# same page always gives the same bytes (reproducible packages).
find_program(QUORLE_GZIP gzip)
if(QUORLE_GZIP)
  set(man_page_gz ${CMAKE_CURRENT_BINARY_DIR}/quorle.1.gz)
  add_custom_command(OUTPUT ${man_page_gz}
    COMMAND ${QUORLE_GZIP} -9n -c ${QUORLE_MAN_PAGE} > ${man_page_gz}
    DEPENDS ${QUORLE_MAN_PAGE}
    COMMENT "Compressing the manual page quorle.1")
  add_custom_target(quorle_man_page ALL DEPENDS ${man_page_gz})
  install(FILES ${man_page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "gzip not found: the manual page is installed uncompressed")
  install(FILES ${QUORLE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES ${QUORLE_BASH_COMPLETION}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Checks of the installed extras. Both skip (77) when their tool is missing.
if(QUORLE_BUILD_TESTS)
  add_test(NAME packaging.man_page_lint
    COMMAND sh -c "command -v groff >/dev/null || exit 77
                   warnings=$(groff -ww -man -z \"$1\" 2>&1)
                   [ -z \"$warnings\" ] || { printf '%s\\n' \"$warnings\"; exit 1; }"
            sh ${QUORLE_MAN_PAGE})
  add_test(NAME packaging.bash_completion
    COMMAND sh -c "command -v bash >/dev/null || exit 77; exec bash \"$@\""
            sh ${PROJECT_SOURCE_DIR}/docs/bash-completion/completion_test.sh
            ${QUORLE_BASH_COMPLETION})
  set_tests_properties(packaging.man_page_lint packaging.bash_completion
    PROPERTIES SKIP_RETURN_CODE 77 LABELS packaging)
endif()

# Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorle)
set(CPACK_PACKAGE_VENDOR "quorle developers")
set(CPACK_PACKAGE_CONTACT "quorle developers <maintainers@quorle.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# CPack puts the summary above this text as the package's one-line synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "quorle copies one text-mode art file (an ANSI screen) to a new file and on the
way can add or remove the pipe codes |CL (clear screen) and |PO (do not pause)
at its start, leave out the 128-byte SAUCE record at its end, convert line
ends to LF or CR LF, and keep only the first 23, 24 or 25 lines.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The binary needs only the C and C++ runtime; dpkg-shlibdeps (package
# dpkg-dev) works out their versions. Without it they are named by hand,
# at the versions of the Debian release this project builds on.
find_program(QUORLE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUORLE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
endif()
include(CPack)
