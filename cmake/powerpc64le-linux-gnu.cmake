# 64-bit POWER (VSX, little-endian), tested under qemu-user.
set(HARLUNE_TARGET powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(HARLUNE_QEMU qemu-ppc64le-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
