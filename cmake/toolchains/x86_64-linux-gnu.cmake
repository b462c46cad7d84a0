# 64-bit PC or server. See DebianCross.cmake. On such a machine this is the
# native build, tested by the default preset; its preset release-amd64 makes
# the release binary.
set(QUORLE_TARGET_TRIPLE x86_64-linux-gnu)
set(QUORLE_TARGET_DEBIAN_ARCH amd64)
set(QUORLE_TARGET_PROCESSOR x86_64)
set(QUORLE_TARGET_QEMU qemu-x86_64)
set(QUORLE_TARGET_FILE_MACHINE "x86-64")
set(QUORLE_TARGET_CI_STAGE OFF)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
