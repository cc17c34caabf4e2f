# What CMake 3.25 does not know of WASI, found through the toolchain's module path: a module is a
# .wasm file.
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
