# cmake --install: the shared object, the exported headers, a pkg-config file
# and a CMake package config for consumers.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(JOV_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/jovaudioutils)

install(TARGETS jovaudioutils LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
file(GLOB JOV_PUBLIC_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/*.h)
install(FILES ${JOV_PUBLIC_HEADERS} DESTINATION ${JOV_INSTALL_INCLUDEDIR})

# The pkg-config file locates the prefix from its own place, so an installed
# tree can be moved (or installed with --prefix at install time).
file(RELATIVE_PATH JOV_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/jovaudioutils.pc.in
               ${PROJECT_BINARY_DIR}/jovaudioutils.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/jovaudioutils.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/jovaudioutilsConfig.cmake.in
    ${PROJECT_BINARY_DIR}/jovaudioutilsConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/jovaudioutils
    PATH_VARS JOV_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/jovaudioutilsConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/jovaudioutilsConfig.cmake
              ${PROJECT_BINARY_DIR}/jovaudioutilsConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/jovaudioutils)
