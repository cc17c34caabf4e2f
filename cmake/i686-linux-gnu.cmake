# 32-bit x86 without SSE2, tested on this kernel through the target's own loader.
set(HARLUNE_TARGET i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
