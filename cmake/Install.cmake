# Installation: the public headers, the engine's libraries, the language
# layer, the shipped modules, the tool's manual page, a CMake package
# (find_package(corvala-langid) gives corvala::langid, corvala::langid_static
# and corvala::language, and CORVALA_LANGID_MODULES_DIR) and a pkg-config
# file of the same name (with the modulesdir variable).
include(CMakePackageConfigHelpers)

set(CORVALA_PACKAGE corvala-langid)
set(CORVALA_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${CORVALA_PACKAGE})
set(CORVALA_MODULES_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/corvala-langid/modules)

install(TARGETS corvala_langid corvala_langid_static corvala_language
  EXPORT corvala_langidTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES
  ${PROJECT_SOURCE_DIR}/engine/include/corvala/langid.h
  ${PROJECT_BINARY_DIR}/engine/include/corvala/langid_export.h
  ${PROJECT_SOURCE_DIR}/language/include/corvala/language.h
  ${PROJECT_SOURCE_DIR}/language/include/corvala/language.hpp
  ${PROJECT_BINARY_DIR}/language/include/corvala/language_export.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/corvala)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/modules/ DESTINATION ${CORVALA_MODULES_INSTALL_DIR})
if(CORVALA_BUILD_TOOLS)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/corvala-lid.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(EXPORT corvala_langidTargets
  FILE ${CORVALA_PACKAGE}-targets.cmake
  NAMESPACE corvala::
  DESTINATION ${CORVALA_CMAKE_PACKAGE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/${CORVALA_PACKAGE}-config.cmake.in
  ${PROJECT_BINARY_DIR}/${CORVALA_PACKAGE}-config.cmake
  INSTALL_DESTINATION ${CORVALA_CMAKE_PACKAGE_DIR}
  PATH_VARS CORVALA_MODULES_INSTALL_DIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/${CORVALA_PACKAGE}-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/${CORVALA_PACKAGE}-config.cmake
  ${PROJECT_BINARY_DIR}/${CORVALA_PACKAGE}-config-version.cmake
  DESTINATION ${CORVALA_CMAKE_PACKAGE_DIR})

# Relative to the .pc file, so that an install with --prefix stays usable.
file(RELATIVE_PATH CORVALA_PC_TO_PREFIX
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${PROJECT_SOURCE_DIR}/cmake/corvala-langid.pc.in
  ${PROJECT_BINARY_DIR}/${CORVALA_PACKAGE}.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${CORVALA_PACKAGE}.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
