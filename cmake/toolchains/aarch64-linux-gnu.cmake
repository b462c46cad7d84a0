# 64-bit ARM: Raspberry Pi 3, 4 and 5 with a 64-bit system. See DebianCross.cmake.
set(QUORLE_TARGET_TRIPLE aarch64-linux-gnu)
set(QUORLE_TARGET_DEBIAN_ARCH arm64)
set(QUORLE_TARGET_PROCESSOR aarch64)
set(QUORLE_TARGET_QEMU qemu-aarch64)
set(QUORLE_TARGET_FILE_MACHINE "ARM aarch64")
set(QUORLE_TARGET_CI_STAGE ON)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
