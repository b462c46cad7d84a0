# 32-bit ARM without hardware floating point, ARMv5TE and up (Raspberry Pi 1
# and Zero). See DebianCross.cmake. Not a CI stage (CI runs armhf under the
# same emulator); `scripts/check armel` runs its tests.
set(QUORLE_TARGET_TRIPLE arm-linux-gnueabi)
set(QUORLE_TARGET_DEBIAN_ARCH armel)
set(QUORLE_TARGET_PROCESSOR armv5tel)
set(QUORLE_TARGET_QEMU qemu-arm)
set(QUORLE_TARGET_FILE_MACHINE "ARM, EABI5")
set(QUORLE_TARGET_CI_STAGE OFF)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
