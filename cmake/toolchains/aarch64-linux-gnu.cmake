# aarch64-linux-gnu: see DebianCross.cmake.
set(QUORLE_TARGET_TRIPLE aarch64-linux-gnu)
set(QUORLE_TARGET_PROCESSOR aarch64)
set(QUORLE_TARGET_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
