# 32-bit PC. See DebianCross.cmake.
set(QUORLE_TARGET_TRIPLE i686-linux-gnu)
set(QUORLE_TARGET_DEBIAN_ARCH i386)
set(QUORLE_TARGET_PROCESSOR i686)
set(QUORLE_TARGET_QEMU qemu-i386)
set(QUORLE_TARGET_FILE_MACHINE "Intel 80386")
set(QUORLE_TARGET_CI_STAGE ON)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)

# qemu-i386 of Debian 12 hangs in fork() of a dynamically linked i386
# program, and every end-to-end test forks: the test programs are linked
# statically (cmake/QuorleTests.cmake). The tool itself forks nowhere.
set(QUORLE_STATIC_TEST_PROGRAMS ON)
