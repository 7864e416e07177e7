# Cross build for 32-bit ARM (hard-float EABI) with clang's ARM target, as the
# platform build compiles for the phone, run under qemu-arm; the target,
# libraries and emulator: armhf-target.cmake. clang takes the C library, the
# start files and libstdc++ from the GCC cross installation that the g++
# toolchain uses (it finds it by the target triplet) and links with its
# binutils, so both ARM builds link against the same armhf libraries.
include(${CMAKE_CURRENT_LIST_DIR}/armhf-target.cmake)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${JOV_CROSS_TRIPLET})
set(CMAKE_CXX_COMPILER_TARGET ${JOV_CROSS_TRIPLET})
