# Run by `cmake --install` after the shared library is installed (see
# Install.cmake): moves its debug information into a file of its own, as
# Debian ships it, and strips the installed library. The debug file goes to
# lib/debug/.build-id/<first two hex digits>/<the rest>.debug under the
# prefix, where a debugger looks for the library's build ID (gdb: set
# debug-file-directory <prefix>/lib/debug; the default /usr/lib/debug for
# the prefix /usr), and the library keeps a debug link naming it. A library
# without debug information (a Release build, or `--strip`) is left as it is.
# LIBRARY: the installed library's path below the prefix; OBJCOPY, READELF;
# WORK: a folder of the build for the debug file before it is installed.
set(library "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${LIBRARY}")
execute_process(COMMAND ${READELF} --section-headers --notes ${library}
  OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${READELF} cannot read ${library}")
endif()
if(NOT headers MATCHES "\\.debug_info")
  return()
endif()
if(NOT headers MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${library} has no build ID for its debug file")
endif()
set(folder lib/debug/.build-id/${CMAKE_MATCH_1})
set(name ${CMAKE_MATCH_2}.debug)

file(MAKE_DIRECTORY ${WORK})
set(debug ${WORK}/${name})
execute_process(COMMAND ${OBJCOPY} --only-keep-debug --compress-debug-sections ${library} ${debug}
  COMMAND_ERROR_IS_FATAL ANY)
# The debug link's checksum is that of the debug file as installed.
execute_process(COMMAND ${OBJCOPY} --strip-debug --strip-unneeded --add-gnu-debuglink=${debug} ${library}
  COMMAND_ERROR_IS_FATAL ANY)
file(INSTALL ${debug} DESTINATION ${CMAKE_INSTALL_PREFIX}/${folder}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
