# arm-linux-gnueabihf: see DebianCross.cmake.
set(QUORLE_TARGET_TRIPLE arm-linux-gnueabihf)
set(QUORLE_TARGET_PROCESSOR armv7l)
set(QUORLE_TARGET_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
