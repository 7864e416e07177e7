# Cross build for 32-bit ARM (hard-float EABI) with Debian's cross g++, run
# under qemu-arm; the target, libraries and emulator: armhf-target.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/armhf-target.cmake)

set(CMAKE_C_COMPILER ${JOV_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${JOV_CROSS_TRIPLET}-g++)
