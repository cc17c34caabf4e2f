# 64-bit RISC-V, tested under qemu-user.
set(HARLUNE_TARGET riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(HARLUNE_QEMU qemu-riscv64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
