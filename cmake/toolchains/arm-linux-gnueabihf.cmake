# 32-bit ARMv7 with hardware floating point. See DebianCross.cmake.
set(QUORLE_TARGET_TRIPLE arm-linux-gnueabihf)
set(QUORLE_TARGET_DEBIAN_ARCH armhf)
set(QUORLE_TARGET_PROCESSOR armv7l)
set(QUORLE_TARGET_QEMU qemu-arm)
set(QUORLE_TARGET_FILE_MACHINE "ARM, EABI5")
set(QUORLE_TARGET_CI_STAGE ON)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
