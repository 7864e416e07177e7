# The real Android libutils and liblog, as Debian packages them: headers under
# /usr/include/android, libraries under /usr/lib/<triplet>/android.
find_package(Threads REQUIRED)

if(CMAKE_LIBRARY_ARCHITECTURE)
    set(JOV_ANDROID_LIBDIR "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android")
else()
    set(JOV_ANDROID_LIBDIR "/usr/lib/android")
endif()

find_path(JOV_ANDROID_INCLUDE_DIR utils/Vector.h PATHS /usr/include/android NO_DEFAULT_PATH)
find_library(JOV_ANDROID_UTILS_LIB utils PATHS ${JOV_ANDROID_LIBDIR} NO_DEFAULT_PATH)
find_library(JOV_ANDROID_LOG_LIB log PATHS ${JOV_ANDROID_LIBDIR} NO_DEFAULT_PATH)
if(NOT JOV_ANDROID_INCLUDE_DIR OR NOT JOV_ANDROID_UTILS_LIB OR NOT JOV_ANDROID_LOG_LIB)
    message(FATAL_ERROR "Android libutils/liblog not found: install android-libutils-dev "
                        "and android-liblog-dev (scripts/setup.sh does)")
endif()

add_library(jov::android_log UNKNOWN IMPORTED)
set_target_properties(jov::android_log PROPERTIES
    IMPORTED_LOCATION ${JOV_ANDROID_LOG_LIB}
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${JOV_ANDROID_INCLUDE_DIR}
    INTERFACE_INCLUDE_DIRECTORIES ${JOV_ANDROID_INCLUDE_DIR})

add_library(jov::android_utils UNKNOWN IMPORTED)
set_target_properties(jov::android_utils PROPERTIES
    IMPORTED_LOCATION ${JOV_ANDROID_UTILS_LIB}
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${JOV_ANDROID_INCLUDE_DIR}
    INTERFACE_INCLUDE_DIRECTORIES ${JOV_ANDROID_INCLUDE_DIR})
# libutils pulls in libcutils, libbacktrace and libbase from the same folder:
# the linker needs to find them, and so do the programs at run time.
set_property(TARGET jov::android_utils APPEND PROPERTY
    INTERFACE_LINK_OPTIONS "-Wl,-rpath-link,${JOV_ANDROID_LIBDIR}")
set(CMAKE_BUILD_RPATH ${JOV_ANDROID_LIBDIR})
set(CMAKE_INSTALL_RPATH ${JOV_ANDROID_LIBDIR})
