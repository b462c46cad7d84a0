# i686-linux-gnu: see DebianCross.cmake.
set(QUORLE_TARGET_TRIPLE i686-linux-gnu)
set(QUORLE_TARGET_PROCESSOR i686)
set(QUORLE_TARGET_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)

# qemu-i386 of Debian 12 hangs in fork() of a dynamically linked i386
# program, and every end-to-end test forks: the programs are linked
# statically.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
