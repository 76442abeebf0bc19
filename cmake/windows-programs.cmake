# The Windows programs: the mingw-w64 cross build of cmake/mingw-w64-x86_64.cmake, with the
# static libraries that scripts/build-windows-deps.sh keeps in its cache (Qt, curl, OpenSSL,
# PCRE2, pugixml), and Debian's Qt of the same version for the host tools (moc, rcc).
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)

if(NOT VEX_WINDOWS_LIBRARY_PREFIXES)
  execute_process(
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/build-windows-deps.sh --prefix-path
    OUTPUT_VARIABLE VEX_WINDOWS_LIBRARY_PREFIXES OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "scripts/build-windows-deps.sh cannot name the Windows libraries")
  endif()
endif()
set(VEX_WINDOWS_LIBRARY_PREFIXES "${VEX_WINDOWS_LIBRARY_PREFIXES}" CACHE STRING "Install folders of the Windows libraries")
message(STATUS "Windows libraries: ${VEX_WINDOWS_LIBRARY_PREFIXES}")
# The compiler checks read this file again: they get the same folders.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEX_WINDOWS_LIBRARY_PREFIXES)
foreach(prefix IN LISTS VEX_WINDOWS_LIBRARY_PREFIXES)
  if(NOT EXISTS ${prefix}/.complete)
    message(FATAL_ERROR "${prefix} is missing or incomplete: run scripts/build-windows-deps.sh")
  endif()
  list(APPEND CMAKE_FIND_ROOT_PATH ${prefix})
  list(APPEND CMAKE_PREFIX_PATH ${prefix})
  list(APPEND pkg_config_dirs ${prefix}/lib/pkgconfig)
  if(prefix MATCHES "/openssl-[^/]*$")
    set(OPENSSL_ROOT_DIR ${prefix})
  endif()
endforeach()
set(OPENSSL_USE_STATIC_LIBS ON)
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
# pkg-config sees the Windows libraries only.
list(JOIN pkg_config_dirs ":" pkg_config_dirs)
set(ENV{PKG_CONFIG_LIBDIR} "${pkg_config_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
set(VEX_WINDOWS_PROGRAMS ON CACHE BOOL "" FORCE)
