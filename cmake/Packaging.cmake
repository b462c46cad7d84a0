# Installation of the user's side and the Debian package.
#
# `cmake --install` lays out, below the prefix:
#   bin/quorle                                      (rule in cli/CMakeLists.txt)
#   share/man/man1/quorle.1.gz                      the manual page, gzipped as Debian does
#   share/bash-completion/completions/quorle        the shell completions (rules in
#   share/zsh/site-functions/_quorle                completions/CMakeLists.txt;
#                                                   vendor-completions below /usr)
#   share/fish/vendor_completions.d/quorle.fish
#   share/doc/<package>/changelog.gz                Debian changelog of a native package
#   share/doc/<package>/copyright                   machine-readable copyright (DEP-5)
#   share/doc/<package>/examples/                   the recipes the manual names
#                                                   (the list in debian/examples;
#                                                   a #! script executable)
#   share/lintian/overrides/<package>               only for a fully static tool
# `cpack -G DEB` in the build folder packs the same tree below /usr.
#
# The package is quorle, or quorle-static for the fully static release build
# (QUORLE_FULLY_STATIC): the two hold the same files but are different
# builds, so they carry different names, and each conflicts with and
# replaces the other, so that dpkg installs either over the other.
# The changelog, copyright file and list of examples are those of the Debian
# source package in debian/, which dpkg-buildpackage builds the package
# quorle from.

include(GNUInstallDirs)

if(QUORLE_FULLY_STATIC)
  set(QUORLE_PACKAGE_NAME quorle-static)
else()
  set(QUORLE_PACKAGE_NAME quorle)
endif()
set(QUORLE_MAN_PAGE ${PROJECT_SOURCE_DIR}/docs/quorle.1)
set(QUORLE_DEBIAN_CHANGELOG ${PROJECT_SOURCE_DIR}/debian/changelog)
set(QUORLE_COPYRIGHT ${PROJECT_SOURCE_DIR}/debian/copyright)
set(QUORLE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${QUORLE_PACKAGE_NAME})

# Manual page and changelog, gzipped as Debian wants them. -n leaves name and
# time stamp out of the gzip header, so the same text always gives the same
# bytes (reproducible packages).
find_program(QUORLE_GZIP gzip)
if(QUORLE_GZIP)
  set(man_page_gz ${CMAKE_CURRENT_BINARY_DIR}/quorle.1.gz)
  add_custom_command(OUTPUT ${man_page_gz}
    COMMAND ${QUORLE_GZIP} -9n -c ${QUORLE_MAN_PAGE} > ${man_page_gz}
    DEPENDS ${QUORLE_MAN_PAGE}
    COMMENT "Compressing the manual page quorle.1")
  set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${changelog_gz}
    COMMAND ${QUORLE_GZIP} -9n -c ${QUORLE_DEBIAN_CHANGELOG} > ${changelog_gz}
    DEPENDS ${QUORLE_DEBIAN_CHANGELOG}
    COMMENT "Compressing the Debian changelog")
  add_custom_target(quorle_man_page ALL DEPENDS ${man_page_gz} ${changelog_gz})
  # Building the tool builds what its install needs, so that `cmake --install`
  # works after `cmake --build build --target quorle`.
  add_dependencies(quorle quorle_man_page)
  install(FILES ${man_page_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${changelog_gz} DESTINATION ${QUORLE_DOC_DIR})
else()
  message(STATUS "gzip not found: the manual page and changelog are installed uncompressed")
  install(FILES ${QUORLE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${QUORLE_DEBIAN_CHANGELOG} DESTINATION ${QUORLE_DOC_DIR})
endif()
install(FILES ${QUORLE_COPYRIGHT} DESTINATION ${QUORLE_DOC_DIR})
# The examples: the same files dh_installexamples installs into the package
# built from debian/, so every package and the release tarball carry them.
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/examples quorle_examples)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/examples)
list(TRANSFORM quorle_examples PREPEND ${PROJECT_SOURCE_DIR}/)
# A script that starts with #! is run as the manual shows (pack.sh art bbs
# ...): it is installed executable, in every package and the tarball alike.
foreach(example IN LISTS quorle_examples)
  file(READ ${example} example_start LIMIT 2)
  if(example_start MATCHES "^#!")
    install(PROGRAMS ${example} DESTINATION ${QUORLE_DOC_DIR}/examples)
  else()
    install(FILES ${example} DESTINATION ${QUORLE_DOC_DIR}/examples)
  endif()
endforeach()

# The shell completions, with their checks.
add_subdirectory(completions)

# A stripped install (cpack, `cmake --install --strip`) also drops the
# compiler's .comment and .note sections, as Debian's dh_strip does. This
# rule comes after the tool's own (cli/), so it finds the tool installed.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quorle\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")

# Checks of the manual page and the package. Each skips (77) when its tool
# is missing.
if(QUORLE_BUILD_TESTS)
  # groff always; mandoc's stricter lint too where it is installed.
  add_test(NAME packaging.man_page_lint
    COMMAND sh -c "command -v groff >/dev/null || exit 77
                   warnings=$(groff -ww -man -z \"$1\" 2>&1)
                   if command -v mandoc >/dev/null; then
                     warnings=\"$warnings$(mandoc -Tlint -W warning \"$1\" 2>&1)\"
                   fi
                   [ -z \"$warnings\" ] || { printf '%s\\n' \"$warnings\"; exit 1; }"
            sh ${QUORLE_MAN_PAGE})
  # The parts of the README, the manual page and debian/changelog that
  # scripts/docs makes from one source are as it makes them, and no shipped
  # document measures quorle against another tool; and its check fails on
  # copies with a stale part or without a part they must show.
  add_test(NAME packaging.docs_generated
    COMMAND ${PROJECT_SOURCE_DIR}/packaging/checks/docs.sh ${PROJECT_SOURCE_DIR}
            ${PROJECT_BINARY_DIR}/packaging-docs)
  # Packed twice, the package gives the same bytes, with no build time in it.
  add_test(NAME packaging.reproducible
    COMMAND ${PROJECT_SOURCE_DIR}/packaging/checks/reproducible.sh ${CMAKE_CPACK_COMMAND}
            ${PROJECT_BINARY_DIR}/CPackConfig.cmake ${PROJECT_BINARY_DIR}/packaging-reproducible
            ${QUORLE_DEBIAN_CHANGELOG})
  # Installed below /usr/local and below /usr, pack.sh is executable and zsh
  # finds the completion on its own fpath.
  add_test(NAME packaging.installed
    COMMAND ${PROJECT_SOURCE_DIR}/packaging/checks/installed.sh ${CMAKE_COMMAND}
            ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/packaging-installed)
  # A time limit only stops a hang: each is many times the test's time on a
  # 2-core machine loaded by other builds and tests (docs/hardening.md, CI).
  set_tests_properties(packaging.man_page_lint packaging.docs_generated packaging.reproducible
    packaging.installed PROPERTIES SKIP_RETURN_CODE 77 LABELS packaging TIMEOUT 600)
  set_tests_properties(packaging.reproducible PROPERTIES TIMEOUT 900)
  # Each packing or installing test writes into a folder of its own, but the
  # install (cpack's too) writes its manifest into the build folder: one at a
  # time.
  set_tests_properties(packaging.reproducible packaging.installed
    PROPERTIES RESOURCE_LOCK quorle_cpack)

  # The package and the tool as released: only a hardened build is checked.
  if(QUORLE_HARDENING)
    add_test(NAME packaging.hardening
      COMMAND ${PROJECT_SOURCE_DIR}/packaging/checks/hardening.sh $<TARGET_FILE:quorle>
              $<TARGET_OBJECTS:quorle> $<TARGET_FILE:quorle_cli> $<TARGET_FILE:quorle_console>
              $<TARGET_FILE:quorle_convert> $<TARGET_FILE:quorle_text> $<TARGET_FILE:quorle_io>
      COMMAND_EXPAND_LISTS)
    # Info and pedantic tags lintian may still give, one per line with its
    # reason. None today: the package gives no tag at all.
    set(QUORLE_LINTIAN_ACCEPTED_TAGS)
    add_test(NAME packaging.lintian
      COMMAND ${PROJECT_SOURCE_DIR}/packaging/checks/lintian.sh ${CMAKE_CPACK_COMMAND}
              ${PROJECT_BINARY_DIR}/CPackConfig.cmake ${PROJECT_BINARY_DIR}/packaging-check
              ${QUORLE_LINTIAN_ACCEPTED_TAGS})
    set_tests_properties(packaging.hardening packaging.lintian
      PROPERTIES SKIP_RETURN_CODE 77 LABELS packaging TIMEOUT 900)
    set_tests_properties(packaging.lintian PROPERTIES RESOURCE_LOCK quorle_cpack)
  endif()
endif()

# Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QUORLE_PACKAGE_NAME})
# The two packages hold the same files: one or the other is installed, and
# dpkg removes the one installed when the other is installed over it (each
# conflicts with and replaces the other, as debian/control says for quorle).
# Whatever needs the tool is content with either.
if(QUORLE_FULLY_STATIC)
  set(CPACK_DEBIAN_PACKAGE_CONFLICTS quorle)
  set(CPACK_DEBIAN_PACKAGE_REPLACES quorle)
  set(CPACK_DEBIAN_PACKAGE_PROVIDES quorle)
else()
  set(CPACK_DEBIAN_PACKAGE_CONFLICTS quorle-static)
  set(CPACK_DEBIAN_PACKAGE_REPLACES quorle-static)
endif()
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
# File times from SOURCE_DATE_EPOCH, else the newest changelog entry's.
set(CPACK_QUORLE_DEBIAN_CHANGELOG ${QUORLE_DEBIAN_CHANGELOG})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageFileTimes.cmake)
# The package is labelled with the Debian architecture of the machine the
# build is for, which its toolchain file names (cmake/toolchains/), so a cross
# build is not labelled as the build machine. A build without one is a native
# build and keeps CPack's label (dpkg --print-architecture).
if(QUORLE_TARGET_DEBIAN_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUORLE_TARGET_DEBIAN_ARCH})
elseif(CMAKE_CROSSCOMPILING)
  message(WARNING "The toolchain file names no Debian architecture (QUORLE_TARGET_DEBIAN_ARCH): "
    "the package would be labelled with the build machine's")
endif()

# A fully static tool needs nothing from the system: no Depends, and
# dpkg-shlibdeps is not run (it finds nothing there, and cannot read a binary
# built for another machine). lintian tags such a tool either way, and the
# package overrides the tag with its reason (one comment line each):
#   -static-pie  shared-library-lacks-prerequisites: lintian takes every
#                position-independent program for a shared library, and a
#                library that names no other is missing its prerequisites;
#   -static      statically-linked-binary (where the target's C library
#                cannot make a static-pie program).
if(QUORLE_FULLY_STATIC)
  if(QUORLE_HARDENING AND QUORLE_PIE_LINK_OPTION STREQUAL "-static-pie")
    set(lintian_override
      "# A static-pie program, not a shared library: it needs no library at all.\n"
      "quorle-static: shared-library-lacks-prerequisites [usr/bin/quorle]\n")
  else()
    set(lintian_override
      "# A release build for old and small systems, linked statically on purpose.\n"
      "quorle-static: statically-linked-binary [usr/bin/quorle]\n")
  endif()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides ${lintian_override})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quorle-static)
endif()

# A dynamic binary needs only the C library, and the C++ runtime unless that
# is linked in (QUORLE_STATIC_CXX_RUNTIME); dpkg-shlibdeps (package dpkg-dev)
# works out their versions for a native build. Without it, or in a cross
# build, they are named by hand, at the versions dpkg-shlibdeps gives on the
# Debian release this project builds on.
find_program(QUORLE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUORLE_FULLY_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
elseif(QUORLE_DPKG_SHLIBDEPS AND NOT CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
elseif(QUORLE_STATIC_CXX_RUNTIME)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.36)")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
endif()
include(CPack)
