# Installation: the public headers, both libraries, a CMake package
# (find_package(corvala_langid) gives corvala::langid and
# corvala::langid_static) and a pkg-config file.
include(CMakePackageConfigHelpers)

set(CORVALA_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/corvala_langid)

install(TARGETS corvala_langid corvala_langid_static
  EXPORT corvala_langidTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES
  ${PROJECT_SOURCE_DIR}/engine/include/corvala/langid.h
  ${PROJECT_BINARY_DIR}/engine/include/corvala/langid_export.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/corvala)

install(EXPORT corvala_langidTargets
  NAMESPACE corvala::
  DESTINATION ${CORVALA_CMAKE_PACKAGE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/corvala_langidConfig.cmake.in
  ${PROJECT_BINARY_DIR}/corvala_langidConfig.cmake
  INSTALL_DESTINATION ${CORVALA_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/corvala_langidConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/corvala_langidConfig.cmake
  ${PROJECT_BINARY_DIR}/corvala_langidConfigVersion.cmake
  DESTINATION ${CORVALA_CMAKE_PACKAGE_DIR})

# Relative to the .pc file, so that an install with --prefix stays usable.
file(RELATIVE_PATH CORVALA_PC_TO_PREFIX
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/corvala-langid.pc.in
  ${PROJECT_BINARY_DIR}/corvala-langid.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/corvala-langid.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
