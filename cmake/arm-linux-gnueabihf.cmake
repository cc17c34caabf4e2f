# 32-bit Arm (no NEON), tested under qemu-user.
set(HARLUNE_TARGET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7)
set(HARLUNE_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
