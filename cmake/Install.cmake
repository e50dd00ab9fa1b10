# What `cmake --install` delivers to a host: the shared library (versioned
# SONAME, unversioned link for the linker) with its debug file, the public C
# headers with the list of Java natives, a pkg-config file and a CMake
# package, under the GNUInstallDirs
# folders. Static archives
# and private headers are the build's own and stay out.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(cvrn_cmake_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/CalvorinGantrel)

install(TARGETS Calvorin_Gantrel EXPORT CalvorinGantrelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The library goes out stripped, its debug information in a file of its own
# under lib/debug (InstallDebugFile.cmake): a tenth of the size for a host,
# and a debugger still finds the symbols, types and lines.
install(CODE "
  set(LIBRARY \"${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:Calvorin_Gantrel>\")
  set(OBJCOPY \"${CMAKE_OBJCOPY}\")
  set(READELF \"${CMAKE_READELF}\")
  set(WORK \"${PROJECT_BINARY_DIR}/debug-file\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/InstallDebugFile.cmake\")")
# calvorin_gantrel_c.h and the family headers it includes.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/native/c_api/include/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "calvorin_gantrel_c*.h")
# Beside them, the Java natives with their JNI signatures, for the classes a
# Java host writes.
install(FILES ${CVRN_NATIVE_LIST} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT CalvorinGantrelTargets
  NAMESPACE CalvorinGantrel::
  DESTINATION ${cvrn_cmake_package_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/CalvorinGantrelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/CalvorinGantrelConfig.cmake
  INSTALL_DESTINATION ${cvrn_cmake_package_dir})
# A new major version changes the SONAME: only the same major one fits.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/CalvorinGantrelConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/CalvorinGantrelConfig.cmake
  ${PROJECT_BINARY_DIR}/CalvorinGantrelConfigVersion.cmake
  DESTINATION ${cvrn_cmake_package_dir})

# The pkg-config file finds its prefix from its own folder, so that it holds
# for whatever prefix `cmake --install --prefix` is given.
file(RELATIVE_PATH CVRN_PC_PREFIX_FROM_PCDIR /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" CVRN_PC_PREFIX_FROM_PCDIR "${CVRN_PC_PREFIX_FROM_PCDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/calvorin-gantrel.pc.in
  ${PROJECT_BINARY_DIR}/calvorin-gantrel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/calvorin-gantrel.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
