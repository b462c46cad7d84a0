# Cross build with a Debian cross compiler (package g++-<triple>) for the
# machine named by QUORLE_TARGET_TRIPLE, the programs run under qemu-user
# (package qemu-user). Included by the toolchain file of each machine.
#
# No binfmt handler is assumed: every built program that a test starts is
# started through CMAKE_CROSSCOMPILING_EMULATOR, with the cross libraries of
# /usr/<triple> as the root that the emulator loads them from.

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
