# Builds for one machine with Debian's compilers; its programs run under
# qemu-user when the build machine is another one. Included by the toolchain
# file of each machine, which describes that machine, one fact per line:
#
#   set(QUORLE_TARGET_TRIPLE <triple>)       Debian's GNU triple: the compiler
#                                            <triple>-g++-12 (package g++-<triple>)
#                                            and the libraries in /usr/<triple>
#   set(QUORLE_TARGET_DEBIAN_ARCH <name>)    Debian's name of the machine: the
#                                            package's Architecture, and the
#                                            presets <name> and release-<name>
#   set(QUORLE_TARGET_PROCESSOR <name>)      what `uname -m` prints there
#   set(QUORLE_TARGET_QEMU <program>)        the qemu-user program that runs it
#   set(QUORLE_TARGET_FILE_MACHINE "<text>") how `file` names the machine
#   set(QUORLE_TARGET_CI_STAGE ON|OFF)       ON: scripts/check (and so CI) runs
#                                            the preset <name> by default
#
# CMake reads these as variables (cmake/Packaging.cmake labels the package);
# scripts/machines reads the same lines for the shell scripts (release, check,
# install-deps). So each fact stays on one line of its own, `set(` at its
# start, the value a single word or in double quotes, nothing after the `)`.
#
# On the machine itself (the processor `uname -m` names) the build is a
# native one with the usual compiler. Elsewhere no binfmt handler is assumed:
# every built program that a test starts is started through
# CMAKE_CROSSCOMPILING_EMULATOR, with the cross libraries of /usr/<triple> as
# the root that the emulator loads them from.

if(CMAKE_HOST_SYSTEM_PROCESSOR STREQUAL QUORLE_TARGET_PROCESSOR)
  return()
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${QUORLE_TARGET_PROCESSOR})
set(CMAKE_CXX_COMPILER ${QUORLE_TARGET_TRIPLE}-g++-12)

set(QUORLE_TARGET_ROOT /usr/${QUORLE_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${QUORLE_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/${QUORLE_TARGET_QEMU} -L ${QUORLE_TARGET_ROOT})
