# Finds every library the project links. A missing one stops the configure
# step with the name of the Debian package that provides it
# (scripts/install-deps.sh installs them all).
find_package(PkgConfig REQUIRED)

function(cvrn_missing what package)
  message(FATAL_ERROR
    "${what} not found: install the Debian package '${package}' "
    "(scripts/install-deps.sh installs every dependency).")
endfunction()

macro(cvrn_find_package name package)
  find_package(${name} ${ARGN} QUIET)
  if(NOT ${name}_FOUND)
    cvrn_missing(${name} ${package})
  endif()
endmacro()

macro(cvrn_pkg_check target module package)
  pkg_check_modules(${target} QUIET IMPORTED_TARGET GLOBAL ${module})
  if(NOT ${target}_FOUND)
    cvrn_missing(${module} ${package})
  endif()
endmacro()

# The soname of the shared library found for a package (the first of its
# link items), for the sources that load it at run time instead of linking it.
function(cvrn_soname out libraries)
  list(GET libraries 0 library)
  execute_process(COMMAND ${CMAKE_READELF} -d ${library} OUTPUT_VARIABLE dynamic ERROR_QUIET)
  if(NOT dynamic MATCHES "soname: \\[([^ \n]+)\\]")
    message(FATAL_ERROR "${library} names no soname")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

cvrn_find_package(OpenSSL libssl-dev 3)
cvrn_find_package(ZLIB zlib1g-dev)
cvrn_find_package(JPEG libjpeg-dev)
cvrn_find_package(PNG libpng-dev)
cvrn_find_package(LibXml2 libxml2-dev)
cvrn_find_package(fmt libfmt-dev CONFIG)
cvrn_find_package(spdlog libspdlog-dev CONFIG)
cvrn_pkg_check(LCMS2 lcms2 liblcms2-dev)
cvrn_pkg_check(HEIF libheif libheif-dev)
cvrn_pkg_check(DE265 libde265 libde265-dev)
cvrn_pkg_check(JBIG2DEC jbig2dec libjbig2dec0-dev)
cvrn_pkg_check(OPENJP2 libopenjp2 libopenjp2-7-dev)
# The Java binding: JNI headers for its natives, the JVM library for the test
# that starts a Java VM, javac and java for the Java tests, and the generator
# of the natives from their table.
cvrn_find_package(JNI default-jdk-headless COMPONENTS JVM)
cvrn_find_package(Java default-jdk-headless 17 COMPONENTS Development Runtime)
cvrn_find_package(Python3 python3 COMPONENTS Interpreter)

if(CVRN_BUILD_TESTS)
  cvrn_find_package(GTest libgtest-dev)
endif()
if(CVRN_BUILD_BENCHMARKS)
  cvrn_find_package(benchmark libbenchmark-dev)
endif()
