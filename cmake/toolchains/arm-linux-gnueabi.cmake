# arm-linux-gnueabi: see DebianCross.cmake.
set(QUORLE_TARGET_TRIPLE arm-linux-gnueabi)
set(QUORLE_TARGET_PROCESSOR armv5tel)
set(QUORLE_TARGET_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
