# What both 32-bit ARM (hard-float EABI) cross toolchains share: the target,
# Debian's multiarch armhf libraries, the target's binutils, pkg-config, and
# running programs under qemu-arm. toolchain-armhf.cmake (g++) and
# toolchain-armhf-clang.cmake (clang) set the compilers and include this.
# scripts/setup-armhf.sh installs everything this needs.
#
# Debian installs the armhf libraries (libc, libstdc++, Android libutils and
# liblog, GoogleTest, libsndfile) multiarch-style into the host's own tree under
# /usr/lib/arm-linux-gnueabihf, which both cross compilers search, so there is
# no separate sysroot: CMAKE_LIBRARY_ARCHITECTURE steers find_library and
# find_package to the armhf folders.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(JOV_CROSS_TRIPLET arm-linux-gnueabihf)
set(CMAKE_LIBRARY_ARCHITECTURE ${JOV_CROSS_TRIPLET})

# The binutils of the target (the export check reads the library with CMAKE_NM).
find_program(CMAKE_NM ${JOV_CROSS_TRIPLET}-nm REQUIRED)
find_program(CMAKE_AR ${JOV_CROSS_TRIPLET}-ar REQUIRED)
find_program(CMAKE_RANLIB ${JOV_CROSS_TRIPLET}-ranlib REQUIRED)
find_program(CMAKE_STRIP ${JOV_CROSS_TRIPLET}-strip REQUIRED)
find_program(CMAKE_OBJDUMP ${JOV_CROSS_TRIPLET}-objdump REQUIRED)
find_program(CMAKE_READELF ${JOV_CROSS_TRIPLET}-readelf REQUIRED)

# pkg-config must report armhf packages, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${JOV_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Guest-only files: Debian's armhf libbacktrace (a dependency of libutils)
# needs 7z.so from p7zip-full:armhf, which cannot be installed beside the
# host's p7zip-full. setup-armhf.sh unpacks that package into this folder; the
# linker resolves libbacktrace's dependencies there, and so does the guest's
# loader at run time.
set(JOV_ARMHF_GUEST_ROOT "" CACHE PATH
    "Folder with the unpacked p7zip-full:armhf package (scripts/setup-armhf.sh fills it)")
if(JOV_ARMHF_GUEST_ROOT)
    set(_jov_guest_libdir "${JOV_ARMHF_GUEST_ROOT}/usr/lib/p7zip")
    if(NOT EXISTS "${_jov_guest_libdir}/7z.so")
        message(FATAL_ERROR "${_jov_guest_libdir}/7z.so is missing: run scripts/setup-armhf.sh")
    endif()
    # (set, not appended: CMake reads this file more than once per configure.)
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,-rpath-link,${_jov_guest_libdir}")
    set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,-rpath-link,${_jov_guest_libdir}")

    # Test programs (and GoogleTest's test discovery) run through qemu. The
    # armhf loader and libraries come from the host's multiarch folders, so no
    # -L prefix is needed (one would also redirect every absolute path the
    # tests open). libbacktrace's RUNPATH names /usr/lib/p7zip, where the
    # host's 64-bit 7z.so sits: LD_LIBRARY_PATH, set for the guest only (-E),
    # is searched before it.
    find_program(JOV_QEMU_ARM qemu-arm REQUIRED)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${JOV_QEMU_ARM} -E LD_LIBRARY_PATH=${_jov_guest_libdir})
endif()
