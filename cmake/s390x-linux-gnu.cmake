# IBM Z (big-endian), tested under qemu-user.
set(HARLUNE_TARGET s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(HARLUNE_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
