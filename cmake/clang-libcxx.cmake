# Builds for this machine with Clang and LLVM's C++ library, libc++ (Debian's clang, libc++-14-dev
# and libc++abi-14-dev), so that the code is held to a second compiler and a second library.
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_FLAGS_INIT -stdlib=libc++)
